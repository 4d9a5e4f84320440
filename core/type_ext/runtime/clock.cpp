// The program's clock: milliseconds since start and sleeping.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "quenscript/process.h"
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
    timespec left{static_cast<time_t>(count / 1000), static_cast<long>(count % 1000) * 1'000'000L};
    while (::nanosleep(&left, &left) != 0) {
        if (errno != EINTR) return;
        // Ctrl+C: the next statement takes the interrupt; any other signal
        // only costs a moment.
        if (qx::current_process->is_sigint_raised.load()) return;
    }
}

}  // namespace qx_impl::runtime_qx_ext
