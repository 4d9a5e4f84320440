#include "statement/compiled/element_loops.h"

#include <functional>

#include "quenscript/process.h"
#include "statement/compiled/element_store.h"
#include "statement/compiled/pass.h"
#include "statement/control/runner.h"

// Built once per core flavour: the passes test the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

namespace {

using outcome = counted::outcome;

// A leaf read through the record its name was found in, or its constant.
struct held_leaf {
    const any* rec;
    const numeric* c;

    held_leaf(const leaf& l, runtime_type& rt) : rec(l.ref.at ? &l.ref.get(rt) : nullptr), c(&l.c) {}
    [[gnu::always_inline]] const numeric* number() const {
        if (!rec) return c;
        return holds<numeric>(*rec) ? &in_place::read_number(*rec) : nullptr;
    }
};

// The steps: on the first pass through the step's form, later on the record
// of its target.
struct count_up {
    [[gnu::always_inline]] static bool first(const line& f, runtime_type& rt) { return step_name<1>(f, rt); }
    [[gnu::always_inline]] static bool later(const any& l, const held_leaf&) { return step_record<1>(l); }
};
struct count_down {
    [[gnu::always_inline]] static bool first(const line& f, runtime_type& rt) { return step_name<-1>(f, rt); }
    [[gnu::always_inline]] static bool later(const any& l, const held_leaf&) { return step_record<-1>(l); }
};
struct count_by_adding {
    [[gnu::always_inline]] static bool first(const line& f, runtime_type& rt) { return compound_leaf<numeric_add>(f, rt); }
    [[gnu::always_inline]] static bool later(const any& l, const held_leaf& r) { return compound_record<numeric_add>(l, r.number()); }
};
struct count_by_subtracting {
    [[gnu::always_inline]] static bool first(const line& f, runtime_type& rt) { return compound_leaf<numeric_sub>(f, rt); }
    [[gnu::always_inline]] static bool later(const any& l, const held_leaf& r) { return compound_record<numeric_sub>(l, r.number()); }
};

// The stores: a[r] = a number or boolean constant, a[r] = name.
struct constant_store {
    const value& fixed;
    constant_store(const line& f, runtime_type&) : fixed(f.fixed) {}
    [[gnu::always_inline]] bool operator()(const any& a, const numeric* i) const {
        if (fixed.k == kind::boolean) return store_constant<kind::boolean>(a, i, fixed);
        return store_constant<kind::number>(a, i, fixed);
    }
};
struct name_store {
    value v{};
    name_store(const line& f, runtime_type& rt) {
        v.k = kind::record;
        v.rec = &f.l.ref.get(rt);
    }
    [[gnu::always_inline]] bool operator()(const any& a, const numeric* i) const { return store_element(a, i, v); }
};

// The rest of a pass the general way, from its body on: what the for
// statement's loop does.
outcome finish_pass(const counted& c, runtime_type& inst) {
    if (!c.pass->run_pass(inst)) return outcome::ended;
    (*c.step)(inst);
    if (c.scoped) qx_impl::end_pass(inst.scopes);
    return outcome::go_on;
}

// Whatever would run between two passes besides the loop: an event to
// dispatch, or the step hook.
[[gnu::always_inline]] inline bool others_pending() {
#ifdef QX_DEBUGGER_HOOKS
    if (step_hook_armed.load(std::memory_order_relaxed)) return true;
#endif
    return current_process->is_sigint_raised.load(std::memory_order_relaxed);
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
    if (!Step::first(s, inst)) [[unlikely]] {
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
    for (;;) {
        if (others_pending()) [[unlikely]]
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
            done = store(array, index.number());
        } catch (const std::exception& ex) {
            e.src->rethrow_positioned(ex);
        }
        if (!done) [[unlikely]]
            return finish_pass(c, inst);
        if (!Step::later(counter, by)) [[unlikely]] {
            s(inst);
            if (c.scoped) qx_impl::end_pass(inst.scopes);
            return outcome::go_on;
        }
        if (c.scoped) qx_impl::end_pass(inst.scopes);
    }
}

template <class Test, class Store>
counted::run_fn for_step(line::shape s) {
    switch (s) {
        case line::shape::increment: return run_element_for<Test, count_up, Store>;
        case line::shape::decrement: return run_element_for<Test, count_down, Store>;
        case line::shape::add_leaf: return run_element_for<Test, count_by_adding, Store>;
        case line::shape::sub_leaf: return run_element_for<Test, count_by_subtracting, Store>;
        default: return nullptr;
    }
}

template <class Store>
counted::run_fn for_test(signal_types compares, line::shape s) {
    switch (compares) {
        case signal_types::less: return for_step<ordered<std::less<>>, Store>(s);
        case signal_types::greater: return for_step<ordered<std::greater<>>, Store>(s);
        case signal_types::less_equal: return for_step<ordered<std::less_equal<>>, Store>(s);
        case signal_types::greater_equal: return for_step<ordered<std::greater_equal<>>, Store>(s);
        default: return nullptr;
    }
}

}  // namespace

counted::run_fn element_for(const test& cond, const line& step, const body& pass) {
    if (tree_walk_only() || pass.list().size() != 1) return nullptr;
    const body::entry& e = pass.list().front();
    if (e.run != body::how::line) return nullptr;
    switch (e.form->is) {
        case line::shape::element_constant: return for_test<constant_store>(cond.compares, step.is);
        case line::shape::element_name: return for_test<name_store>(cond.compares, step.is);
        default: return nullptr;
    }
}

}  // namespace qx::compiled
