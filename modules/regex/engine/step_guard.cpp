#include "step_guard.h"

namespace regex_engine {

void throw_stack_exhausted() { throw stack_exhausted(); }

void poll_interrupt() {
    budget.countdown = poll_interval;
    if (budget.stop.raised() || (budget.cancel && budget.cancel->load(std::memory_order_relaxed))) throw interrupted();
}

}  // namespace regex_engine
