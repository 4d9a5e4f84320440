// Fused loops: a for whose condition compares two names or number constants
// (i < n, i <= n, ...) and a while of the same condition, run with condition,
// body and step in one loop in one function. The condition and a step by one or
// by a name or constant (++i, i += c, j += i) run inline as their forms run
// them; the body's entries are called directly, as the loop's pass calls them.
// At a miss (a bound that is no number, a step the form would not take) the
// loop finishes that pass the general way and hands the rest of the run back to
// the loop statement, so nothing retries within a run.
#pragma once
#include <cstdint>

#include "statement/compiled/body.h"
#include "statement/compiled/forms.h"

namespace qx::compiled {

class counted {
public:
    // The loop's shape (README.md), chosen once by select_loop (select.h):
    // not fused; a for or a while whose passes may run quiet (found.h) or run
    // checked; or an element loop (element_loops.h).
    enum class shape : std::uint8_t {
        none,
        for_quiet,
        for_checked,
        while_quiet,
        while_checked,
        while_test_quiet,    // a while on any condition with a found step
        while_test_checked,  // (an element, a null test)
        element_store,
        element_if,
    };

    // A for: its condition, step and body; scoped: the passes have a scope.
    counted(const test& cond, const line& step, const body& pass, bool scoped);
    // A while.
    counted(const test& cond, const body& pass, bool scoped);
    counted(const counted&) = delete;
    counted& operator=(const counted&) = delete;

    // How the run ended: the loop is over (the flags as the pass left them),
    // or the statement's own loop takes it on from a pass's start.
    enum class outcome : std::uint8_t { ended, go_on };
    using run_fn = outcome (*)(const counted&, runtime_type&);

    // nullptr when the loop does not fuse.
    run_fn run = nullptr;
    const test* cond;
    const line* step = nullptr;
    const body* pass;
    bool scoped;
    shape is = shape::none;
};

}  // namespace qx::compiled
