// The program's clock: milliseconds since start and sleeping.
#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "quenscript/process.h"
#include "quenscript/script_thread.h"
#include "type_ext/runtime/runtime.h"

namespace qv {

// The epoch of runtime.time, taken when the program is loaded.
struct timer {
    static const std::chrono::system_clock::time_point m_timer;
};
const std::chrono::system_clock::time_point timer::m_timer = std::chrono::system_clock::now();

}  // namespace qv

namespace qx_impl::runtime_qx_ext {

qx::numeric time() {
    const auto elapsed = std::chrono::system_clock::now() - qv::timer::m_timer;
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1'000'000;
    return qx::numeric(static_cast<std::int64_t>(static_cast<std::uint32_t>(ms)));
}

void delay(const qx::numeric& ms) {
    const std::int64_t requested = ms.as_integer();
    // Taken as unsigned, -1 would sleep for 49.7 days.
    if (requested <= 0) return;
    const auto count = static_cast<std::uint32_t>(requested);
    if (count == 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(count);
    // Ctrl+C ends the sleep, and the next statement takes the interrupt. SIGINT
    // stays blocked except inside ppoll, so one that comes just before the sleep
    // still wakes it; after any other signal the rest is slept.
    sigset_t interrupt;
    sigset_t previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
    // On a worker the signal wakes another thread: it looks at the flags every
    // few milliseconds instead.
    const bool worker = on_worker;
    while (!qx::current_process->interrupt_pending() && !worker_stop_requested()) {
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        if (worker) left = std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(5));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        if (::ppoll(nullptr, 0, &wait, &previous) != 0 && errno != EINTR) break;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace qx_impl::runtime_qx_ext
