// Where a match runs: on the calling thread when its stack has room for the
// expression and, likely, the subject (calling_stack.h), moving to the large
// stack (deep_stack.h) the moment its recursion passes the caller's share;
// elsewhere on the large stack from the start. job must be able to run again from where the move left it:
// each search it does either finished or left nothing behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "calling_stack.h"
#include "deep_stack.h"
#include "step_guard.h"

namespace regex_engine {

template <class F>
void run_match(std::size_t states, std::size_t subject_length, F& job, const stop_check& stop) {
    if (const std::uintptr_t floor = calling_floor(states, subject_length)) {
        const armed_budget here(floor, stop);
        try {
            job();
            return;
        } catch (const stack_exhausted&) {
            // Deeper than the caller's share: the rest runs on the large stack.
        }
    }
    run_deep(std::function<void()>(std::ref(job)), stop);
}

}  // namespace regex_engine
