#include "rpp/child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "rpp/pipe_hub.h"
#include "rpp/reaper.h"
#include "rpp/stop.h"

namespace rpp_impl {

namespace {

// waitpid for this one child; true once it is reaped (a failure counts as
// reaped with code 0: there is nothing left to wait for).
bool reap(process_info& info, int options) noexcept {
    if (info.reaped) return true;
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(info.pid, &status, options);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    info.reaped = true;
    info.code = got > 0 ? exit_code_of(status) : 0;
    if (info.pidfd >= 0) {
        ::close(info.pidfd);
        info.pidfd = -1;
    }
    return true;
}

// Without a pidfd the end of the child is seen by looking now and then.
constexpr int look_again_ms = 5;

}  // namespace

std::int32_t exit_code_of(int status) noexcept {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return status;
}

bool process_exited(process_info& info) noexcept { return reap(info, WNOHANG); }

std::optional<std::int32_t> wait_for(process_info& info, pipe_hub& hub) noexcept {
    hub.close_input();
    // The stop is looked at first: the wait ends at once, whatever the child
    // has done meanwhile.
    while (!stop_requested()) {
        if (reap(info, WNOHANG)) return info.code;
        hub.take_in_until(info.pidfd, info.pidfd >= 0 ? -1 : look_again_ms);
    }
    return std::nullopt;
}

void terminate_process(process_info& info, bool) noexcept {
    // Once reaped the id may belong to another process.
    if (!info.reaped) ::kill(info.pid, SIGKILL);
}

void close_process(process_info& info, pipe_hub& hub) noexcept {
    hub.close_all();
    info.stdin_write = info.stdout_read = info.stderr_read = -1;
    if (info.pid > 0 && !reap(info, WNOHANG)) {
        reap_later(info.pid, info.pidfd);
        info.pidfd = -1;
    }
}

}  // namespace rpp_impl
