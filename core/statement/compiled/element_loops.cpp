#include "statement/compiled/element_loops.h"

#include <functional>

#include "quenscript/process.h"
#include "statement/compiled/element.h"
#include "statement/compiled/element_store.h"
#include "statement/compiled/loop_steps.h"
#include "statement/compiled/pass.h"
#include "statement/control/runner.h"

// Built once per core flavour: the passes test the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

namespace {

using outcome = counted::outcome;

// The stores: a[r] = a number or boolean constant, a[r] = name.
struct constant_store {
    const value& fixed;
    constant_store(const line& f, runtime_type&) : fixed(f.fixed) {}
    [[gnu::always_inline]] bool operator()(const any& a, const numeric* i, last_index* ahead) const {
        if (fixed.k == kind::boolean) return store_constant<kind::boolean>(a, i, fixed, ahead);
        return store_constant<kind::number>(a, i, fixed, ahead);
    }
};
struct name_store {
    value v{};
    name_store(const line& f, runtime_type& rt) {
        v.k = kind::record;
        v.rec = &f.l.ref.get(rt);
    }
    [[gnu::always_inline]] bool operator()(const any& a, const numeric* i, last_index* ahead) const {
        return store_element(a, i, v, ahead);
    }
};

// The rest of a pass the general way, from its body on: what the for
// statement's loop does.
outcome finish_pass(const counted& c, runtime_type& inst) {
    if (!c.pass->run_pass(inst)) return outcome::ended;
    (*c.step)(inst);
    if (c.scoped) qx_impl::end_pass(inst.scopes);
    return outcome::go_on;
}

template <class Test, class Step, class Store>
outcome run_element_for(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const line& s = *c.step;
    const body::entry& e = c.pass->list().front();
    const line& f = *e.form;
    // A store that keeps missing keeps to the general path, as its form does.
    if (f.misses.load(std::memory_order_relaxed) >= miss_limit) return outcome::go_on;
    // The first pass as the counted loop runs it: it reads every name where
    // the general path would, so any error is raised where it would be.
    current_process->poll_event();
    const int go = compare_leaves<Test, false>(t, inst);
    if (go < 0) [[unlikely]] {
        if (!t(inst)) return outcome::ended;
        return finish_pass(c, inst);
    }
    if (!go) return outcome::ended;
    if (!run_pass_inline(*c.pass, inst)) return outcome::ended;
    if (!Step::run(s, inst)) [[unlikely]] {
        s(inst);
        if (c.scoped) qx_impl::end_pass(inst.scopes);
        return outcome::go_on;
    }
    if (c.scoped) qx_impl::end_pass(inst.scopes);
    // Every name has been found: its record stays where it is until script
    // code other than these forms runs.
    const held_leaf left(t.l, inst), right(t.r, inst), by(s.r, inst), index(f.r, inst);
    const any& counter = s.target.get(inst);
    const any& array = f.target.get(inst);
    const Store store(f, inst);
    // Steps by one the processor's own prefetch follows.
    last_index last;
    last_index* const ahead = Step::strided ? &last : nullptr;
    for (;;) {
        if (events_pending()) [[unlikely]]
            return outcome::go_on;
        // The condition as compare_leaves reads it; a miss has changed nothing,
        // so the statement's loop reads it again.
        const numeric* b = right.number();
        const numeric* a = b ? left.number() : nullptr;
        if (!a) [[unlikely]]
            return outcome::go_on;
        if (!Test{}(*a, *b)) return outcome::ended;
        bool done;
        try {
            done = store(array, index.number(), ahead);
        } catch (const std::exception& ex) {
            e.src->rethrow_positioned(ex);
        }
        if (!done) [[unlikely]]
            return finish_pass(c, inst);
        if (!Step::held(counter, by)) [[unlikely]] {
            s(inst);
            if (c.scoped) qx_impl::end_pass(inst.scopes);
            return outcome::go_on;
        }
        if (c.scoped) qx_impl::end_pass(inst.scopes);
    }
}

// What run_if does once its condition holds.
void run_then(const body::entry& e, runtime_type& inst) {
    if (e.single) return run_entry(*e.single, inst);
    qx_impl::check_stack();
    if (!e.scoped) return e.then->run_list(inst);
    qx_impl::scope_guard scope(inst.scopes);
    e.then->run_list(inst);
}

// A for whose body is one if on an element, a[r] or !a[r] (Not). A pass that
// runs the if's body, and the pass after it, read the names as the general
// path does, with the condition's check inline; between two passes that do
// not, nothing but the loop runs, so the names are read through the records
// the last such pass found them in.
template <class Test, class Step, bool Not>
outcome run_element_if_for(const counted& c, runtime_type& inst) {
    const test& t = *c.cond;
    const line& s = *c.step;
    const body::entry& e = c.pass->list().front();
    const test& cond = *e.cond;
    // A condition that keeps missing keeps to the general path.
    if (cond.general()) return outcome::go_on;
    for (;;) {
        // A pass as run_for runs it.
        current_process->poll_event();
        const int go = compare_leaves<Test, false>(t, inst);
        if (go < 0) [[unlikely]] {
            if (!t(inst)) return outcome::ended;
            return finish_pass(c, inst);
        }
        if (!go) return outcome::ended;
        bool ran = false;
        try {
            current_process->poll_event();
            step_hook(e.src);
            // A miss has changed nothing: the condition's own run answers.
            const int r = element_condition<Not>(cond, inst);
            if (r > 0 || (r < 0 && cond(inst))) {
                ran = true;
                run_then(e, inst);
            }
        } catch (const std::exception& ex) {
            e.src->rethrow_positioned(ex);
        }
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
            if (!qx_impl::settle_pass(inst)) return outcome::ended;
        if (!Step::run(s, inst)) [[unlikely]] {
            s(inst);
            if (c.scoped) qx_impl::end_pass(inst.scopes);
            return outcome::go_on;
        }
        if (c.scoped) qx_impl::end_pass(inst.scopes);
        if (ran) continue;
        // Passes whose if does not run its body, on the records found.
        const held_leaf left(t.l, inst), right(t.r, inst), by(s.r, inst), index(cond.r, inst);
        const any& counter = s.target.get(inst);
        const any& array = cond.l.ref.get(inst);
        for (;;) {
            if (events_pending()) [[unlikely]]
                return outcome::go_on;
            const numeric* b = right.number();
            const numeric* a = b ? left.number() : nullptr;
            if (!a) [[unlikely]]
                return outcome::go_on;
            if (!Test{}(*a, *b)) return outcome::ended;
            const any* x = element_at(array, index.number());
            if (!x || !holds<bool>(*x) || in_place::read_boolean(*x) != Not) [[unlikely]] {
                // The body, or a miss: the pass from its body on, as the
                // general path runs it (its condition read again, which
                // changes nothing), then passes by name again.
                run_entry(e, inst);
                if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
                    if (!qx_impl::settle_pass(inst)) return outcome::ended;
                if (!Step::run(s, inst)) [[unlikely]] {
                    s(inst);
                    if (c.scoped) qx_impl::end_pass(inst.scopes);
                    return outcome::go_on;
                }
                if (c.scoped) qx_impl::end_pass(inst.scopes);
                break;
            }
            if (!Step::held(counter, by)) [[unlikely]] {
                s(inst);
                if (c.scoped) qx_impl::end_pass(inst.scopes);
                return outcome::go_on;
            }
            if (c.scoped) qx_impl::end_pass(inst.scopes);
        }
    }
}

// The loop for a comparison and a step: Run<Test, Step>.
template <template <class, class> class Run>
struct element_pick {
    template <class Test>
    counted::run_fn of() const {
        if constexpr (is_order<Test>)
            return by_step(step, step_pick<Test>{});
        else
            return nullptr;
    }
    template <class Test>
    struct step_pick {
        template <class Step>
        counted::run_fn of() const {
            return Run<Test, Step>::run;
        }
        counted::run_fn other() const { return nullptr; }
    };
    line::shape step;
};
template <bool Not>
struct if_run {
    template <class Test, class Step>
    struct with {
        static constexpr counted::run_fn run = run_element_if_for<Test, Step, Not>;
    };
};
template <class Store>
struct store_run {
    template <class Test, class Step>
    struct with {
        static constexpr counted::run_fn run = run_element_for<Test, Step, Store>;
    };
};

// The loop Run for a for's comparison, an order (no equality), and its step.
template <template <class, class> class Run>
counted::run_fn element_loop(signal_types compares, line::shape step) {
    return by_comparison(compares, element_pick<Run>{step});
}

}  // namespace

counted::run_fn element_loop_routine(const counted& c) {
    const body::entry& e = c.pass->list().front();
    const signal_types compares = c.cond->compares;
    const line::shape step = c.step->is;
    if (c.is == counted::shape::element_if) {
        return e.cond->is == test::shape::not_element ? element_loop<if_run<true>::with>(compares, step)
                                                      : element_loop<if_run<false>::with>(compares, step);
    }
    return e.form->is == line::shape::store_name ? element_loop<store_run<name_store>::with>(compares, step)
                                                 : element_loop<store_run<constant_store>::with>(compares, step);
}

}  // namespace qx::compiled
