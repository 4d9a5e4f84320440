#include "statement/compiled/counted.h"

#include <functional>
#include <type_traits>

#include "quenscript/process.h"
#include "statement/compiled/element_loops.h"
#include "statement/compiled/found.h"
#include "statement/compiled/loop_steps.h"
#include "statement/compiled/pass.h"
#include "statement/compiled/select.h"
#include "statement/control/runner.h"

// Built once per core flavour: pass.h calls the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

namespace {

using outcome = counted::outcome;

// Any other step: its own form, which takes the general path itself; found,
// the form's found step (a loop whose step has none finds nothing).
struct by_form {
    static bool run(const line& f, runtime_type& rt) {
        f(rt);
        return true;
    }
    static bool found(const line& f, const found_records& at) { return f.found(f, at); }
};

// The condition of a while that is no comparison of two leaves: its own
// check, and its step on found records (1 or 0, -1 for a miss).
struct by_check {};

// One pass the general way, from its condition on: what the for statement's
// loop does.
outcome general_for_pass(const counted& c, runtime_type& inst) {
    if (!(*c.cond)(inst)) return outcome::ended;
    if (!c.pass->run_pass(inst)) return outcome::ended;
    (*c.step)(inst);
    if (c.scoped) qx_impl::end_pass(inst.scopes);
    return outcome::go_on;
}

// How a pass run inline left the loop: at the next pass, or with the run
// over as an outcome says (the outcomes' own values: no translation).
enum class pass_end : std::uint8_t {
    ended = static_cast<std::uint8_t>(outcome::ended),
    go_on = static_cast<std::uint8_t>(outcome::go_on),
    next
};
[[gnu::always_inline]] inline pass_end end_of(outcome o) noexcept { return static_cast<pass_end>(o); }
[[gnu::always_inline]] inline outcome outcome_of(pass_end e) noexcept { return static_cast<outcome>(e); }

// The policies of the one pass loop below. A for polls at the start of each
// pass, before its condition, and steps after its body; a miss at its
// condition finishes the pass the general way. A while polls after its
// condition, and a miss there has changed nothing: the statement's loop reads
// it again.
template <class Step>
struct for_loop_policy {
    static constexpr bool polls_first = true;
    static constexpr bool steps = true;
    using step = Step;
    [[gnu::always_inline]] static pass_end condition_missed(const counted& c, runtime_type& inst) {
        return end_of(general_for_pass(c, inst));
    }
};
struct while_loop_policy {
    static constexpr bool polls_first = false;
    static constexpr bool steps = false;
    using step = by_form;  // never run
    [[gnu::always_inline]] static pass_end condition_missed(const counted&, runtime_type&) {
        return pass_end::go_on;
    }
};

// The step after a pass's body; a miss takes the step's own form and hands the
// rest of the run to the statement's loop.
[[gnu::always_inline]] inline pass_end step_after(const counted& c, bool ok, runtime_type& inst) {
    if (ok) [[likely]]
        return pass_end::next;
    (*c.step)(inst);
    if (c.scoped) qx_impl::end_pass(inst.scopes);
    return pass_end::go_on;
}

// A pass on the records found, from its condition to its step. Quiet: as
// found_pass::quiet_now allows.
template <class Test, class Loop, bool Quiet>
[[gnu::always_inline]] inline pass_end found_loop_pass(const counted& c, const test& t, const line* step,
                                                       const body& b, found_pass& names, runtime_type& inst) {
    if constexpr (std::is_same_v<Test, by_check>) {
        const int go = t.found(t, names.cond);
        if (go < 0) [[unlikely]]
            return Loop::condition_missed(c, inst);
        if (!go) return pass_end::ended;
    } else {
        // compare_found, its answer taken as it is made.
        const numeric* rb = t.r.number_at(names.cond.r);
        const numeric* ra = rb ? t.l.number_at(names.cond.l) : nullptr;
        if (!ra) [[unlikely]]
            return Loop::condition_missed(c, inst);
        if (!Test{}(*ra, *rb)) return pass_end::ended;
    }
    if constexpr (Quiet) {
        if (!names.run_quiet(b, inst)) return pass_end::ended;
    } else if (!Loop::polls_first && current_process->interrupt_pending()) [[unlikely]] {
        // A handler the poll runs may move the records: the pass then runs
        // as usual, and the next one checks them again.
        current_process->poll_event();
        if (!run_pass_inline(b, inst)) return pass_end::ended;
        names.ran_as_usual();
        return pass_end::next;
    } else if (!names.run(b, inst)) {
        return pass_end::ended;
    }
    if constexpr (Loop::steps) {
        const line& s = *step;
        return step_after(c, names.live() ? Loop::step::found(s, names.step) : Loop::step::run(s, inst), inst);
    }
    return pass_end::next;
}

// A pass with the names read where they are bound: what the loop statement's
// pass does, its condition and step inline.
template <class Test, class Loop>
[[gnu::always_inline]] inline pass_end plain_loop_pass(const counted& c, const test& t, const line* step,
                                                       const body& b, runtime_type& inst) {
    int go;
    if constexpr (std::is_same_v<Test, by_check>)
        go = t.check.load(std::memory_order_relaxed)(t, inst);
    else
        go = compare_leaves<Test, false>(t, inst);
    if (go < 0) [[unlikely]]
        return Loop::condition_missed(c, inst);
    if (!go) return pass_end::ended;
    if (!Loop::polls_first) current_process->poll_event();
    if (!run_pass_inline(b, inst)) return pass_end::ended;
    if constexpr (Loop::steps) {
        const line& s = *step;
        if (const pass_end e = step_after(c, Loop::step::run(s, inst), inst); e != pass_end::next) [[unlikely]]
            return e;
    }
    return pass_end::next;
}

// The same, after which the records are found (while finds are left).
template <class Test, class Loop>
[[gnu::always_inline]] inline pass_end usual_loop_pass(const counted& c, const test& t, const line* step,
                                                       const body& b, found_pass& names, runtime_type& inst) {
    const pass_end e = plain_loop_pass<Test, Loop>(c, t, step, b, inst);
    if (e == pass_end::next && names.may_find()) names.find(t, step, b, inst);
    return e;
}

// The passes after a run's first, which runs as usual: poll, condition, body,
// step (for), end of the pass. The names' records are found after a pass run
// as usual, and read while they hold (found.h). Quiet: passes may run quiet,
// for a body that may (may_run_quiet); the others run each pass checked,
// without that test.
template <class Test, class Loop, bool Quiet>
[[gnu::always_inline]] inline outcome found_loop(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const line* const step = c.step;
    const body& b = *c.pass;
    // Read once: the pass then needs no register for the loop itself.
    const bool scoped = c.scoped;
    found_pass names;
    for (;;) {
        // Each way returns where it ends: a join after the three costs the
        // quiet pass an instruction.
        if (Quiet && names.quiet_now()) [[likely]] {
            // No interrupt waits: the poll would do nothing.
            const pass_end e = found_loop_pass<Test, Loop, true>(c, t, step, b, names, inst);
            if (e != pass_end::next) [[unlikely]]
                return outcome_of(e);
            // A pass that stayed quiet ran found steps alone, which bind
            // nothing and leave the scopes as they were: the innermost one
            // is still the one the last pass ended, redefinable since.
            if (names.still_quiet()) [[likely]]
                continue;
        } else {
            if (Loop::polls_first) current_process->poll_event();
            if (Quiet ? names.check(inst) : names.holds(inst)) [[likely]] {
                const pass_end e = found_loop_pass<Test, Loop, false>(c, t, step, b, names, inst);
                if (e != pass_end::next) [[unlikely]]
                    return outcome_of(e);
            } else {
                const pass_end e = usual_loop_pass<Test, Loop>(c, t, step, b, names, inst);
                if (e != pass_end::next) [[unlikely]]
                    return outcome_of(e);
            }
        }
        if (scoped) qx_impl::end_pass(inst.scopes);
    }
}

// The fused for and while. The first pass runs as usual, with no records: a
// run that ends within it (a loop entered often for a pass or none) would set
// up and search for records it never reads. The records are found after the
// second.
template <class Test, class Loop, bool Quiet>
outcome run_loop(const counted& c, runtime_type& inst) {
    if (Loop::polls_first) current_process->poll_event();
    const pass_end e = plain_loop_pass<Test, Loop>(c, *c.cond, c.step, *c.pass, inst);
    if (e != pass_end::next) return outcome_of(e);
    if (c.scoped) qx_impl::end_pass(inst.scopes);
    return found_loop<Test, Loop, Quiet>(c, inst);
}

// The fused for for a comparison and the step's shape; the checked passes'
// instance when quiet is false.
struct for_pick {
    template <class Test>
    counted::run_fn of() const {
        return quiet ? by_step(step, steps<Test, true>{}) : by_step(step, steps<Test, false>{});
    }
    template <class Test, bool Quiet>
    struct steps {
        template <class Step>
        counted::run_fn of() const {
            return run_loop<Test, for_loop_policy<Step>, Quiet>;
        }
        counted::run_fn other() const { return run_loop<Test, for_loop_policy<by_form>, Quiet>; }
    };
    line::shape step;
    bool quiet;
};
// The fused while for a comparison.
struct while_pick {
    template <class Test>
    counted::run_fn of() const {
        return quiet ? run_loop<Test, while_loop_policy, true> : run_loop<Test, while_loop_policy, false>;
    }
    bool quiet;
};

}  // namespace

namespace {

// The run of a loop's shape.
counted::run_fn routine_of(const counted& c) {
    using shape = counted::shape;
    switch (c.is) {
        case shape::none: break;
        case shape::for_quiet: return by_comparison(c.cond->compares, for_pick{c.step->is, true});
        case shape::for_checked: return by_comparison(c.cond->compares, for_pick{c.step->is, false});
        case shape::while_quiet: return by_comparison(c.cond->compares, while_pick{true});
        case shape::while_checked: return by_comparison(c.cond->compares, while_pick{false});
        case shape::while_test_quiet: return run_loop<by_check, while_loop_policy, true>;
        case shape::while_test_checked: return run_loop<by_check, while_loop_policy, false>;
        case shape::element_store:
        case shape::element_if: return element_loop_routine(c);
    }
    return nullptr;
}

}  // namespace

counted::counted(const test& c, const line& s, const body& p, bool sc)
    : cond(&c), step(&s), pass(&p), scoped(sc), is(select_loop(c, &s, p)) {
    run = routine_of(*this);
}

counted::counted(const test& c, const body& p, bool sc)
    : cond(&c), pass(&p), scoped(sc), is(select_loop(c, nullptr, p)) {
    run = routine_of(*this);
}

}  // namespace qx::compiled
