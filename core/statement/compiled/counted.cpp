#include "statement/compiled/counted.h"

#include <functional>

#include "quenscript/process.h"
#include "statement/compiled/element_loops.h"
#include "statement/compiled/found.h"
#include "statement/compiled/pass.h"
#include "statement/control/runner.h"

// Built once per core flavour: pass.h calls the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

namespace {

using outcome = counted::outcome;

// The steps, each true when done, false having changed nothing; found: the
// same on the records found for the step.
struct by_one {
    static bool run(const line& f, runtime_type& rt) { return step_name<1>(f, by_lookup{rt}); }
    static bool found(const line& f, const found_records& at) { return step_name<1>(f, by_records{at}); }
};
struct by_minus_one {
    static bool run(const line& f, runtime_type& rt) { return step_name<-1>(f, by_lookup{rt}); }
    static bool found(const line& f, const found_records& at) { return step_name<-1>(f, by_records{at}); }
};
struct by_adding {
    static bool run(const line& f, runtime_type& rt) { return compound_leaf<numeric_add>(f, by_lookup{rt}); }
    static bool found(const line& f, const found_records& at) {
        return compound_leaf<numeric_add>(f, by_records{at});
    }
};
struct by_subtracting {
    static bool run(const line& f, runtime_type& rt) { return compound_leaf<numeric_sub>(f, by_lookup{rt}); }
    static bool found(const line& f, const found_records& at) {
        return compound_leaf<numeric_sub>(f, by_records{at});
    }
};
// Any other step: its own form, which takes the general path itself; found,
// the form's found step (a loop whose step has none finds nothing).
struct by_form {
    static bool run(const line& f, runtime_type& rt) {
        f(rt);
        return true;
    }
    static bool found(const line& f, const found_records& at) { return f.found(f, at); }
};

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
// over as an outcome says.
enum class pass_end : std::uint8_t { next, ended, go_on };
[[gnu::always_inline]] inline pass_end end_of(outcome o) noexcept {
    return o == outcome::ended ? pass_end::ended : pass_end::go_on;
}
[[gnu::always_inline]] inline outcome outcome_of(pass_end e) noexcept {
    return e == pass_end::ended ? outcome::ended : outcome::go_on;
}

// A pass of a for on the records found, from its condition to its step.
// Quiet: as found_pass::quiet_now allows.
template <class Test, class Step, bool Quiet>
[[gnu::always_inline]] inline pass_end found_for_pass(const counted& c, const test& t, const line& s, const body& b,
                                                     found_pass& names, runtime_type& inst) {
    // compare_found, its answer taken as it is made.
    const numeric* rb = t.r.number_at(names.cond.r);
    const numeric* ra = rb ? t.l.number_at(names.cond.l) : nullptr;
    if (!ra) [[unlikely]]
        return end_of(general_for_pass(c, inst));
    if (!Test{}(*ra, *rb)) return pass_end::ended;
    if (!(Quiet ? names.run_quiet(b, inst) : names.run(b, inst))) return pass_end::ended;
    if (!(names.live() ? Step::found(s, names.step) : Step::run(s, inst))) [[unlikely]] {
        s(inst);
        if (c.scoped) qx_impl::end_pass(inst.scopes);
        return pass_end::go_on;
    }
    return pass_end::next;
}

// for: poll, condition, body, step, end of the pass. The names' records are
// found after a pass run as usual, and read while they hold (found.h). Quiet:
// passes may run quiet, for a body that may (may_run_quiet); the others run
// without that test.
template <class Test, class Step, bool Quiet>
outcome run_for(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const line& s = *c.step;
    const body& b = *c.pass;
    found_pass names;
    for (;;) {
        if (Quiet && names.quiet_now()) [[likely]] {
            // No interrupt waits: the poll would do nothing.
            const pass_end e = found_for_pass<Test, Step, true>(c, t, s, b, names, inst);
            if (e != pass_end::next) [[unlikely]]
                return outcome_of(e);
        } else {
            current_process->poll_event();
            if (Quiet ? names.check(inst) : names.holds(inst)) {
                const pass_end e = found_for_pass<Test, Step, false>(c, t, s, b, names, inst);
                if (e != pass_end::next) [[unlikely]]
                    return outcome_of(e);
            } else {
                const int go = compare_leaves<Test, false>(t, inst);
                if (go < 0) [[unlikely]]
                    return general_for_pass(c, inst);
                if (!go) return outcome::ended;
                if (!run_pass_inline(b, inst)) return outcome::ended;
                if (!Step::run(s, inst)) [[unlikely]] {
                    s(inst);
                    if (c.scoped) qx_impl::end_pass(inst.scopes);
                    return outcome::go_on;
                }
                if (names.may_find()) names.find(t, &s, b, inst);
            }
        }
        if (c.scoped) qx_impl::end_pass(inst.scopes);
    }
}

// while: condition, poll, body, end of the pass. A miss at the condition has
// changed nothing: the statement's loop reads it again.
template <class Test, bool Quiet>
outcome run_while(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const body& b = *c.pass;
    found_pass names;
    for (;;) {
        if (Quiet && names.quiet_now()) [[likely]] {
            // No interrupt waits: the poll would do nothing.
            const int go = compare_found<Test>(t, names.cond);
            if (go < 0) [[unlikely]]
                return outcome::go_on;
            if (!go) return outcome::ended;
            if (!names.run_quiet(b, inst)) return outcome::ended;
        } else if (Quiet ? names.check(inst) : names.holds(inst)) [[likely]] {
            const int go = compare_found<Test>(t, names.cond);
            if (go < 0) [[unlikely]]
                return outcome::go_on;
            if (!go) return outcome::ended;
            // A handler the poll runs may move the records: the pass then runs
            // as usual, and the next one checks them again.
            if (current_process->interrupt_pending()) [[unlikely]] {
                current_process->poll_event();
                if (!run_pass_inline(b, inst)) return outcome::ended;
                names.ran_as_usual();
            } else if (!names.run(b, inst)) {
                return outcome::ended;
            }
        } else {
            const int go = compare_leaves<Test, false>(t, inst);
            if (go < 0) [[unlikely]]
                return outcome::go_on;
            if (!go) return outcome::ended;
            current_process->poll_event();
            if (!run_pass_inline(b, inst)) return outcome::ended;
            if (names.may_find()) names.find(t, nullptr, b, inst);
        }
        if (c.scoped) qx_impl::end_pass(inst.scopes);
    }
}

// The same for a body that may not run quiet passes: each pass checked.
template <class Test, class Step>
outcome run_for_checked(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const line& s = *c.step;
    const body& b = *c.pass;
    found_pass names;
    for (;;) {
        current_process->poll_event();
        if (names.holds(inst)) [[likely]] {
            // compare_found, its answer taken as it is made.
            const numeric* rb = t.r.number_at(names.cond.r);
            const numeric* ra = rb ? t.l.number_at(names.cond.l) : nullptr;
            if (!ra) [[unlikely]]
                return general_for_pass(c, inst);
            if (!Test{}(*ra, *rb)) return outcome::ended;
            if (!names.run(b, inst)) return outcome::ended;
            if (!(names.live() ? Step::found(s, names.step) : Step::run(s, inst))) [[unlikely]] {
                s(inst);
                if (c.scoped) qx_impl::end_pass(inst.scopes);
                return outcome::go_on;
            }
        } else {
            const int go = compare_leaves<Test, false>(t, inst);
            if (go < 0) [[unlikely]]
                return general_for_pass(c, inst);
            if (!go) return outcome::ended;
            if (!run_pass_inline(b, inst)) return outcome::ended;
            if (!Step::run(s, inst)) [[unlikely]] {
                s(inst);
                if (c.scoped) qx_impl::end_pass(inst.scopes);
                return outcome::go_on;
            }
            if (names.may_find()) names.find(t, &s, b, inst);
        }
        if (c.scoped) qx_impl::end_pass(inst.scopes);
    }
}

// The same for a body that may not run quiet passes: each pass checked.
template <class Test>
outcome run_while_checked(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const body& b = *c.pass;
    found_pass names;
    for (;;) {
        if (names.holds(inst)) [[likely]] {
            const int go = compare_found<Test>(t, names.cond);
            if (go < 0) [[unlikely]]
                return outcome::go_on;
            if (!go) return outcome::ended;
            // A handler the poll runs may move the records: the pass then runs
            // as usual, and the next one checks them again.
            if (current_process->interrupt_pending()) [[unlikely]] {
                current_process->poll_event();
                if (!run_pass_inline(b, inst)) return outcome::ended;
            } else if (!names.run(b, inst)) {
                return outcome::ended;
            }
        } else {
            const int go = compare_leaves<Test, false>(t, inst);
            if (go < 0) [[unlikely]]
                return outcome::go_on;
            if (!go) return outcome::ended;
            current_process->poll_event();
            if (!run_pass_inline(b, inst)) return outcome::ended;
            if (names.may_find()) names.find(t, nullptr, b, inst);
        }
        if (c.scoped) qx_impl::end_pass(inst.scopes);
    }
}

template <class Test, bool Quiet>
counted::run_fn for_of(line::shape s) {
    switch (s) {
        case line::shape::increment: return Quiet ? run_for<Test, by_one, true> : run_for_checked<Test, by_one>;
        case line::shape::decrement:
            return Quiet ? run_for<Test, by_minus_one, true> : run_for_checked<Test, by_minus_one>;
        case line::shape::add_leaf: return Quiet ? run_for<Test, by_adding, true> : run_for_checked<Test, by_adding>;
        case line::shape::sub_leaf:
            return Quiet ? run_for<Test, by_subtracting, true> : run_for_checked<Test, by_subtracting>;
        default: return Quiet ? run_for<Test, by_form, true> : run_for_checked<Test, by_form>;
    }
}

// Loop is a template taking the comparison; its instance for the signal s.
template <template <class> class Pick, class... A>
counted::run_fn pick(signal_types s, A... a) {
    switch (s) {
        case signal_types::less: return Pick<ordered<std::less<>>>::get(a...);
        case signal_types::greater: return Pick<ordered<std::greater<>>>::get(a...);
        case signal_types::less_equal: return Pick<ordered<std::less_equal<>>>::get(a...);
        case signal_types::greater_equal: return Pick<ordered<std::greater_equal<>>>::get(a...);
        case signal_types::equal: return Pick<equals<true>>::get(a...);
        case signal_types::not_equal: return Pick<equals<false>>::get(a...);
        default: return nullptr;
    }
}

template <class Test>
struct for_loop {
    static counted::run_fn get(line::shape s, bool quiet) {
        return quiet ? for_of<Test, true>(s) : for_of<Test, false>(s);
    }
};
template <class Test>
struct while_loop {
    static counted::run_fn get(bool quiet) { return quiet ? run_while<Test, true> : run_while_checked<Test>; }
};

}  // namespace

counted::counted(const test& c, const line& s, const body& p, bool sc) : cond(&c), step(&s), pass(&p), scoped(sc) {
    if (!tree_walk_only()) run = element_for(c, s, p);
    if (!tree_walk_only() && !run) run = pick<for_loop>(c.compares, s.is, may_run_quiet(p));
}

counted::counted(const test& c, const body& p, bool sc) : cond(&c), pass(&p), scoped(sc) {
    if (!tree_walk_only()) run = pick<while_loop>(c.compares, may_run_quiet(p));
}

}  // namespace qx::compiled
