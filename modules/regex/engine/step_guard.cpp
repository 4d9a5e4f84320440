/*
 * Settles what a step below the shared floor means for its own thread: carry on, poll for a stop,
 * or throw. An armed_budget sets the floor and stop sources this reads, for one match, and
 * restores the previous ones after it.
 */
#include "step_guard.h"

#include "stop_knocker.h"

namespace regex_engine {

std::atomic<std::uintptr_t> shared_floor{0};

void below_shared_floor(std::uintptr_t here) {
    step_budget& b = budget;
    // Another thread's floor, or its knock: nothing for this thread.
    if (here >= b.check_floor.load(std::memory_order_relaxed)) return;
    if (b.check_floor.load(std::memory_order_relaxed) == knocked) {
        // Put back before knock_taken, which recomputes the shared floor from the check floors:
        // one still knocked would keep every thread on the slow path.
        b.check_floor.store(b.floor, std::memory_order_relaxed);
        knock_taken();
        if (b.stop.raised() || (b.cancel && b.cancel->load(std::memory_order_relaxed))) throw interrupted();
    }
    // A knock may have hidden a step below the floor as well.
    if (here < b.floor) throw stack_exhausted();
}

armed_budget::armed_budget(std::uintptr_t floor, const stop_check& stop, const std::atomic<bool>* cancel) noexcept
    : saved_floor(budget.floor), saved_stop(budget.stop), saved_cancel(budget.cancel) {
    budget.floor = floor;
    budget.stop = stop;
    budget.cancel = cancel;
    budget.check_floor.store(floor, std::memory_order_relaxed);
    slot = knocks_for(budget.check_floor, floor);
}

armed_budget::~armed_budget() {
    // Withdrawn first, so that no knock through this slot overwrites the floor restored below.
    no_more_knocks(slot, budget.check_floor);
    budget.floor = saved_floor;
    budget.stop = saved_stop;
    budget.cancel = saved_cancel;
    budget.check_floor.store(saved_floor, std::memory_order_relaxed);
}

}  // namespace regex_engine
