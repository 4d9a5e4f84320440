// A time limit for each input: a watchdog raises the interrupt flag when the
// run of an input takes longer, and the run ends at its next poll like a run
// interrupted with Ctrl+C.
#pragma once
#include <chrono>

namespace qx_fuzz {

class run_limit {
public:
    explicit run_limit(std::chrono::milliseconds limit);
    ~run_limit();
    run_limit(const run_limit&) = delete;
    run_limit& operator=(const run_limit&) = delete;
};

}  // namespace qx_fuzz
