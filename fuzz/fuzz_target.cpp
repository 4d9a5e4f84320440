// Compiles and runs each input as a script, the way qx_dbg's run does, with
// the host stubbed out and a time limit; then releases everything. A crash, a
// sanitizer report or a leak is a finding; a script error is not. Waits, awaits
// and fibers run as they do in qx_dbg (the time limit covers them), and packages
// that the input carries are imported from a folder of the target's own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "host_stubs.h"
#include "package_folder.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "run_limit.h"
#include "type_ext/async/task.h"
#include "type_ext/registry.h"

namespace {

bool exit_request(void* code) {
    qx::current_process->exit_code = *static_cast<std::int32_t*>(code);
    throw qx::debugger_marker(qx::debugger_marker::exit_request);
}

bool interrupt(void*) { throw qx::debugger_marker(qx::debugger_marker::interrupt); }

std::chrono::milliseconds limit_per_input() {
    // QX_FUZZ_RUN_LIMIT_MS, for slow builds and for replaying long seeds.
    const char* text = std::getenv("QX_FUZZ_RUN_LIMIT_MS");
    const long ms = text ? std::strtol(text, nullptr, 10) : 0;
    return std::chrono::milliseconds(ms > 0 ? ms : 1000);
}

void set_up() {
    qx_impl::init_extensions();
    qx_fuzz::install_host_stubs();
    qx::process_context& pc = *qx::current_process;
    pc.on_exit_handlers.push_front(exit_request);
    pc.sigint_handlers.push_front(interrupt);
    // Imports find the input's own packages and nothing of wherever the fuzzer runs.
    qx_fuzz::package_folder::install();
    // The entries put in place above reach the scopes and the compiler as the
    // library's own do: a wait runs them in place, never on a worker.
    qx_impl::runtime_qx_ext::mark_interpreting_thread_entries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    static const std::chrono::milliseconds limit = limit_per_input();

    qx::process_context& pc = *qx::current_process;
    std::shared_ptr<qx::context_type> ctx = qx::create_context({});
    {
        qx_fuzz::run_limit guard(limit);
        try {
            std::istringstream in(qx_fuzz::package_folder::write_input(reinterpret_cast<const char*>(data), size));
            ctx->instance->compile(in);
            ctx->instance->interpret();
        } catch (...) {
            // Errors of the script, and the ends of runs that hit the limit or exited.
        }
    }
    qx::process_context::cleanup_context();
    qx::collect_garbage(ctx);
    pc.drop_deferred_request();
    pc.is_sigint_raised.store(false);
    pc.exit_code = 0;
    return 0;
}
