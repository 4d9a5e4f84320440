#include "rpp/stop.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <ctime>

namespace rpp_impl {

namespace {

std::atomic<stop_check> installed{nullptr};

// How long a stop without a signal (a worker's time limit, or Ctrl+C taken by
// another thread) may go unseen.
constexpr int tick_ms = 50;

}  // namespace

void set_stop_check(stop_check check) noexcept { installed.store(check, std::memory_order_release); }

bool stop_requested() noexcept {
    const stop_check check = installed.load(std::memory_order_acquire);
    return check && check();
}

int poll_stoppable(pollfd* fds, nfds_t count, int timeout_ms) noexcept {
    // SIGINT stays blocked but inside ppoll: one that comes after the check
    // below still ends the poll.
    sigset_t interrupt, previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
    int result = 0;
    if (!stop_requested()) {
        const int ms = timeout_ms < 0 ? tick_ms : std::min(timeout_ms, tick_ms);
        const timespec wait{ms / 1000, (ms % 1000) * 1'000'000L};
        result = std::max(::ppoll(fds, count, &wait, &previous), 0);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

}  // namespace rpp_impl
