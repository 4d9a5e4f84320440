// The system namespace: standard streams, commands, environment, exit and the
// platform facts; its children console, file and path are filled first.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/platform.h"
#include "type_ext/registry.h"
#include "type_ext/stream/streams.h"

namespace qx_impl::system_qx_ext {

namespace {

// The command's exit status as the C library's command processor call gives it:
// 128 + the signal when a signal ended it, 127 when the shell cannot be run, -1
// when no process can be made. Not that call itself, which ignores Ctrl+C and
// Ctrl+\ while it waits: here their handlers run. The terminal sends them to the
// command too, and once it has ended the next statement sees the interrupt.
qx::numeric run(const std::string& command) {
    // The command writes to the same descriptors: what we wrote comes first.
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("--"),
                          const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = 0;
    if (const int failure = ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ))
        return qx::numeric(failure == EAGAIN || failure == ENOMEM ? -1 : 127);
    int status = 0;
    // Always reaped: a handled signal only interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return qx::numeric(-1);
    if (WIFEXITED(status)) return qx::numeric(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return qx::numeric(128 + WTERMSIG(status));
    return qx::numeric(status);
}

std::string get_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) throw qx::lang_error("Environment variable \"" + name + "\" is not exist.");
    return value;
}

// The exit chain decides what happens; the default handler ends the process.
void exit(const qx::numeric& code) {
    auto exit_code = static_cast<std::int32_t>(static_cast<std::uint32_t>(code.as_integer()));
    qx::current_process->on_exit_handlers.run(&exit_code);
}

}  // namespace

void init() {
    console_qx_ext::init();
    file_qx_ext::init();
    path_qx_ext::init();

    add(system_ext, "console", namespace_value(console_ext));
    add(system_ext, "file", namespace_value(file_ext));
    add(system_ext, "path", namespace_value(path_ext));
    add(system_ext, "in", protected_value(unowned_stream<std::istream>(std::cin)));
    add(system_ext, "out", protected_value(unowned_stream<std::ostream>(std::cout)));
    add(system_ext, "err", protected_value(unowned_stream<std::ostream>(std::cerr)));
    add(system_ext, "log", protected_value(unowned_stream<std::ostream>(std::clog)));
    add(system_ext, "run", qx::make_cni(run, false));
    add(system_ext, "getenv", qx::make_cni(get_env, false));
    add(system_ext, "exit", qx::make_cni(exit, false));
    add(system_ext, "os_name", constant(std::string(platform::os_name)));
    add(system_ext, "arch_name", constant(std::string(platform::arch_name)));
    add(system_ext, "compiler_name", constant(std::string(platform::compiler_name)));
    add(system_ext, "is_platform_windows", qx::make_cni(platform::is_platform_win32, false));
    add(system_ext, "is_platform_linux", qx::make_cni(platform::is_platform_linux, false));
    add(system_ext, "is_platform_darwin", qx::make_cni(platform::is_platform_darwin, false));
    add(system_ext, "is_platform_unix", qx::make_cni(platform::is_platform_unix, false));
}

}  // namespace qx_impl::system_qx_ext
