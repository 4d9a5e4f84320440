/*
 * Ties a started child to its pipes and streams: launch starts the child and hands its descriptors
 * to a process object, whose hub serves the three streams as well as wait. Dropping the last owner
 * closes the pipes but lets a running child go on.
 */
#include "rpp/process.h"

#include "rpp/spawn.h"

namespace rpp {

// Each stream reaches the hub through its sink or source, so the hub must outlive their use.
process::member_holder::member_holder(const rpp_impl::process_info& started)
    : info(started),
      hub(started.stdin_write, started.stdout_read, started.stderr_read),
      stdin_sink(hub),
      stdout_source(hub, rpp_impl::pipe_hub::out),
      stderr_source(hub, rpp_impl::pipe_hub::err),
      stdin_stream(stdin_sink),
      stdout_stream(stdout_source),
      stderr_stream(stderr_source) {}

// The descriptors go first; the streams, which only refer to them, after.
process::member_holder::~member_holder() { rpp_impl::close_process(info, hub); }

process::process(const rpp_impl::process_info& started) : members(std::make_unique<member_holder>(started)) {}

namespace {

std::shared_ptr<process> launch(const rpp_impl::process_startup& startup) {
    rpp_impl::process_info info;
    rpp_impl::create_process(startup, info);
    try {
        return std::make_shared<process>(info);
    } catch (...) {
        // No object to own the child: release it as its teardown would.
        rpp_impl::pipe_hub hub(info.stdin_write, info.stdout_read, info.stderr_read);
        rpp_impl::close_process(info, hub);
        throw;
    }
}

}  // namespace

std::shared_ptr<process> process::exec(const std::string& command, const std::vector<std::string>& arguments) {
    process_builder builder;
    builder.cmd(command);
    builder.arg(arguments);
    return launch(builder.settings());
}

std::shared_ptr<process> process::start(const process_builder& builder) { return launch(builder.settings()); }

std::optional<std::int32_t> process::wait() {
    // has_exited may have reaped the child without storing exit_code; wait_for then finds it
    // reaped and returns the code in info. A later wait answers from exit_code.
    if (members->info.reaped && members->exit_code >= 0) return members->exit_code;
    const std::optional<std::int32_t> code = rpp_impl::wait_for(members->info, members->hub);
    // After a stop nothing is stored, so a later call waits again.
    if (code) members->exit_code = *code;
    return code;
}

bool process::has_exited() { return rpp_impl::process_exited(members->info); }

void process::kill(bool force) { rpp_impl::terminate_process(members->info, force); }

}  // namespace rpp
