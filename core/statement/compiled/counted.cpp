#include "statement/compiled/counted.h"

#include <functional>

#include "quenscript/process.h"
#include "statement/compiled/element_loops.h"
#include "statement/compiled/pass.h"
#include "statement/control/runner.h"

// Built once per core flavour: pass.h calls the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

namespace {

using outcome = counted::outcome;

// The steps, each true when done, false having changed nothing.
struct by_one {
    static bool run(const line& f, runtime_type& rt) { return step_name<1>(f, rt); }
};
struct by_minus_one {
    static bool run(const line& f, runtime_type& rt) { return step_name<-1>(f, rt); }
};
struct by_adding {
    static bool run(const line& f, runtime_type& rt) { return compound_leaf<numeric_add>(f, rt); }
};
struct by_subtracting {
    static bool run(const line& f, runtime_type& rt) { return compound_leaf<numeric_sub>(f, rt); }
};
// Any other step: its own form, which takes the general path itself.
struct by_form {
    static bool run(const line& f, runtime_type& rt) {
        f(rt);
        return true;
    }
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

// for: poll, condition, body, step, end of the pass.
template <class Test, class Step>
outcome run_for(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const line& s = *c.step;
    const body& b = *c.pass;
    for (;;) {
        current_process->poll_event();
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
        if (c.scoped) qx_impl::end_pass(inst.scopes);
    }
}

// while: condition, poll, body, end of the pass. A miss at the condition has
// changed nothing: the statement's loop reads it again.
template <class Test>
outcome run_while(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const body& b = *c.pass;
    for (;;) {
        const int go = compare_leaves<Test, false>(t, inst);
        if (go < 0) [[unlikely]]
            return outcome::go_on;
        if (!go) return outcome::ended;
        current_process->poll_event();
        if (!run_pass_inline(b, inst)) return outcome::ended;
        if (c.scoped) qx_impl::end_pass(inst.scopes);
    }
}

template <class Test>
counted::run_fn for_of(line::shape s) {
    switch (s) {
        case line::shape::increment: return run_for<Test, by_one>;
        case line::shape::decrement: return run_for<Test, by_minus_one>;
        case line::shape::add_leaf: return run_for<Test, by_adding>;
        case line::shape::sub_leaf: return run_for<Test, by_subtracting>;
        default: return run_for<Test, by_form>;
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
    static counted::run_fn get(line::shape s) { return for_of<Test>(s); }
};
template <class Test>
struct while_loop {
    static counted::run_fn get() { return run_while<Test>; }
};

}  // namespace

counted::counted(const test& c, const line& s, const body& p, bool sc) : cond(&c), step(&s), pass(&p), scoped(sc) {
    if (!tree_walk_only()) run = element_for(c, s, p);
    if (!tree_walk_only() && !run) run = pick<for_loop>(c.compares, s.is);
}

counted::counted(const test& c, const body& p, bool sc) : cond(&c), pass(&p), scoped(sc) {
    if (!tree_walk_only()) run = pick<while_loop>(c.compares);
}

}  // namespace qx::compiled
