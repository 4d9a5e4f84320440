#include "step_guard.h"

namespace regex_engine {

void throw_stack_exhausted() {
    budget.deepest = budget.floor;
    throw stack_exhausted();
}

void poll_interrupt() {
    budget.countdown = poll_interval;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here < budget.deepest) budget.deepest = here;
    if (budget.interrupt && budget.interrupt->load(std::memory_order_relaxed)) throw interrupted();
}

}  // namespace regex_engine
