#include "statement/compiled/returning.h"

#include <new>

#include "quenscript/stack_guard.h"
#include "runtime/eval/number_pair.h"
#include "statement/compiled/define.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/holds.h"
#include "statement/compiled/pass.h"
#include "statement/control/block.h"
#include "statement/control/runner.h"

// Built once per core flavour: the steps call the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

namespace {

// enter after a poll with nothing run since: the step hook alone.
[[gnu::always_inline]] inline void enter_polled(const body::entry& e) { step_hook(e.src); }

// The statement's poll and step hook, as run_entry gives them.
[[gnu::always_inline]] inline void enter(const body::entry& e) {
    current_process->poll_event();
    enter_polled(e);
}

// True when enter would do nothing: no event to poll, no step hook armed.
[[gnu::always_inline]] inline bool quiet() { return !events_pending(); }

// What a return's run_entry does, its value into out instead of the slot: in
// a function body the call's frame is there, so it cannot be missing.
[[gnu::always_inline]] inline void hand(const body::entry& e, runtime_type& inst, qx_impl::any& out) {
    try {
        enter(e);
        out = (*e.value)(inst);
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

// The answer of the comparison t (a name against an integer constant) for
// the name's integer x; -1 for a comparison made elsewhere.
// Less: the comparison is known to be "<", and is made without the switch.
template <bool Less>
[[gnu::always_inline]] inline int compared(const test& t, std::int64_t x) {
    const std::int64_t y = t.r.c.value.i;
    if constexpr (Less) return x < y;
    switch (t.compares) {
        case signal_types::less: return x < y;
        case signal_types::greater: return x > y;
        case signal_types::less_equal: return x <= y;
        case signal_types::greater_equal: return x >= y;
        case signal_types::equal: return x == y;
        case signal_types::not_equal: return x != y;
        default: return -1;
    }
}

// The answer of t when the name holds an integer where its name was fixed;
// -1 for anything else, which the test's own check takes (it reads nothing
// that this changed).
// rec: the name's record, when the comparison was made here; else nullptr.
template <bool Less = false>
[[gnu::always_inline]] inline int integer_compare(const test& t, runtime_type& rt, const any*& rec) {
    rec = fixed_integer_record(t.l.ref, rt);
    if (!rec) [[unlikely]]
        return -1;
    const int r = compared<Less>(t, in_place::read_number(*rec).value.i);
    if (r < 0) rec = nullptr;
    return r;
}

// The condition of the if e (an if_integer_return's), its comparison made
// here when it can be; errors positioned at the if.
template <bool Less = false>
[[gnu::always_inline]] inline bool integer_guard(const body::entry& e, runtime_type& inst, const any*& rec) {
    try {
        enter(e);
        const int r = integer_compare<Less>(*e.cond, inst, rec);
        return r < 0 ? (*e.cond)(inst) : r != 0;
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

// A part of an if, in the scope of its own that it pushes when scoped.
[[gnu::always_inline]] inline bool run_part(const returning& part, bool scoped, runtime_type& inst,
                                            qx_impl::any& out) {
    if (!scoped) return part.run_nested(inst, out);
    qx_impl::scope_guard scope(inst.scopes);
    return part.run_nested(inst, out);
}

// The steps in order; Top: the body's own level, which only a return ends.
template <bool Top>
[[gnu::always_inline]] inline bool run_steps(const std::vector<returning::step>& steps, runtime_type& inst,
                                             qx_impl::any& out) {
    using how = returning::how;
    for (const returning::step& s : steps) {
        const body::entry& e = *s.e;
        switch (s.run) {
            case how::entry:
                run_entry(e, inst);
                break;
            case how::return_:
                hand(e, inst, out);
                return true;
            case how::if_return:
                // What run_if does for a then part of one return; the if's
                // errors are positioned at it.
                try {
                    enter(e);
                    if (!(*e.cond)(inst)) break;
                } catch (const std::exception& ex) {
                    e.src->rethrow_positioned(ex);
                }
                hand(*s.lone, inst, out);
                return true;
            case how::if_integer_return: {
                // if_return with the comparison made here when it can be.
                const any* rec;
                if (!integer_guard(e, inst, rec)) break;
                hand(*s.lone, inst, out);
                return true;
            }
            case how::if_:
                try {
                    enter(e);
                    if (!(*e.cond)(inst)) break;
                    qx_impl::check_stack();
                    if (run_part(*s.then, e.scoped, inst, out)) return true;
                } catch (const std::exception& ex) {
                    e.src->rethrow_positioned(ex);
                }
                break;
            case how::ifelse:
                try {
                    enter(e);
                    qx_impl::check_stack();
                    if (run_part((*e.cond)(inst) ? *s.then : *s.other, e.scoped, inst, out)) return true;
                } catch (const std::exception& ex) {
                    e.src->rethrow_positioned(ex);
                }
                break;
        }
        if constexpr (Top) {
            if (inst.return_flag) [[unlikely]]
                return false;
        } else {
            if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
                return false;
        }
    }
    return false;
}

// run_guarded's steps for any guard: the guard's poll and step hook, its
// comparison made here when it can be, the return's own entry.
template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&), bool Leaves,
          bool Less>
[[gnu::noinline]] bool run_guarded_general(const std::vector<returning::step>& steps, runtime_type& inst,
                                           qx_impl::any& out) {
    const returning::step& g = steps[0];
    const any* rec;
    if (integer_guard<Less>(*g.e, inst, rec)) {
        // The name just compared, returned: its record read once.
        if (g.returns_name && rec && quiet()) [[likely]]
            out = *rec;
        else
            hand(*g.lone, inst, out);
        return true;
    }
    if (inst.return_flag) [[unlikely]]
        return false;
    const body::entry& v = *steps[1].e;
    try {
        // A guard compared in place ran nothing since its poll.
        if (rec) [[likely]]
            enter_polled(v);
        else
            enter(v);
        out = number_pair::eval<num, op, Leaves, true>(inst, v.value->root);
    } catch (const std::exception& ex) {
        v.src->rethrow_positioned(ex);
    }
    return true;
}

// The return of the operator once the guard, compared in place with nothing to
// poll and no step hook armed, was false: nothing ran since, so its entry has
// nothing to do. out is empty.
template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&), bool Leaves>
[[gnu::noinline]] bool run_guarded_sum(const std::vector<returning::step>& steps, runtime_type& inst,
                                       qx_impl::any& out) {
    const body::entry& v = *steps[1].e;
    try {
        // Made in out's place: an empty handle lets go of nothing.
        new (&out) any(number_pair::eval<num, op, Leaves, true>(inst, v.value->root));
    } catch (const std::exception& ex) {
        v.src->rethrow_positioned(ex);
    }
    return true;
}

// whole_fn: the two steps as run_steps<true> runs them, the operator's steps
// (result.h's pair) inline. Less: the guard compares with "<". The common case
// (nothing to poll, no step hook, the guard's name an integer where it was
// fixed) is told here, in a routine that saves no registers: a guard that
// returns its name ends the call without a frame; anything else goes on in
// one of the routines above.
template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&), bool Leaves,
          bool Less>
bool run_guarded(const std::vector<returning::step>& steps, runtime_type& inst, qx_impl::any& out) {
    const returning::step& g = steps[0];
    if (quiet()) [[likely]] {
        const test& t = *g.e->cond;
        if (const any* rec = fixed_integer_record(t.l.ref, inst)) [[likely]] {
            const int holds = compared<Less>(t, in_place::read_number(*rec).value.i);
            if (holds < 0) [[unlikely]]
                return run_guarded_general<num, op, Leaves, Less>(steps, inst, out);
            if (holds) {
                if (g.returns_name) [[likely]] {
                    // out is empty: the record is handed with one more holder.
                    out.content = rec->content;
                    ++out.content->refcount;
                    return true;
                }
            } else if (!inst.return_flag) [[likely]] {
                return run_guarded_sum<num, op, Leaves>(steps, inst, out);
            }
        }
    }
    return run_guarded_general<num, op, Leaves, Less>(steps, inst, out);
}

template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&)>
returning::whole_fn guarded_of(bool leaves, bool less) {
    if (less) return leaves ? run_guarded<num, op, true, true> : run_guarded<num, op, false, true>;
    return leaves ? run_guarded<num, op, true, false> : run_guarded<num, op, false, false>;
}

bool run_top(const std::vector<returning::step>& steps, runtime_type& inst, qx_impl::any& out) {
    return run_steps<true>(steps, inst, out);
}

// A statement, then a return (a member's step and its value): the two as
// run_steps<true> runs them.
bool run_entry_return(const std::vector<returning::step>& steps, runtime_type& inst, qx_impl::any& out) {
    run_entry(*steps[0].e, inst);
    if (inst.return_flag) [[unlikely]]
        return false;
    hand(*steps[1].e, inst, out);
    return true;
}

// The return after definitions: its value made in out's place (an empty handle
// lets go of nothing), or handed to the entry's own routine when something is pending.
[[gnu::always_inline]] inline bool finish_return(const body::entry& r, bool calm, runtime_type& inst, qx_impl::any& out) {
    if (!calm) [[unlikely]] {
        hand(r, inst, out);
        return true;
    }
    try {
        new (&out) any((*r.value)(inst));
    } catch (const std::exception& ex) {
        r.src->rethrow_positioned(ex);
    }
    return true;
}

// The call's scope before a body's definitions: its layout and name bits.
struct scope_before {
    scope_identity layout;
    std::uint64_t bits;
};

[[gnu::always_inline]] inline scope_before before_defines(runtime_type& inst) {
    // The innermost scope: the stack is never empty while a statement runs.
    const domain_type& s = inst.scopes.fixed_scope(0);
    return {s.identity(), s.bits()};
}

// At most this many definitions are taken back at a return.
constexpr std::size_t take_back_limit = 8;

// Whether the links of the k definitions steps[0..k) lead from the layout
// from to the layout to, each one's before the last one's after: the scope
// there holds the names of from, then the k names in turn. Kept with the
// return (steps[k]) once true: links are never replaced.
[[gnu::noinline]] bool chains(const std::vector<returning::step>& steps, std::size_t k, scope_identity from,
                              scope_identity to) noexcept {
    if (k > take_back_limit || !is_layout_identity(from)) return false;
    scope_identity at = from;
    for (std::size_t i = 0; i < k; ++i) {
        const define& d = *steps[i].e->def;
        if (d.layout_before() != at) return false;
        at = d.layout_after();
    }
    if (at != to) return false;
    const returning::step& r = steps[k];
    __atomic_store_n(&r.chain_from, from, __ATOMIC_RELAXED);
    __atomic_store_n(&r.chain_to, to, __ATOMIC_RELAXED);
    return true;
}

// Once the return's value is made, after the k definitions steps[0..k): their
// names go and each record goes back to its definition (define::give_back),
// when the scope is exactly the one before them (b) followed by those names,
// and letting go of their values runs nothing (a number, a boolean, or a
// record held elsewhere too). The call's end then finds its parameters alone,
// and the next run binds the records again. Anything else is left to the
// call's end. Nothing runs between this and the call's end.
void take_back(const std::vector<returning::step>& steps, std::size_t k, runtime_type& inst,
               scope_before b) noexcept {
    const returning::step& r = steps[k];
    domain_type& s = inst.scopes.fixed_scope(0);
    if (!is_layout_identity(b.layout) || b.layout != __atomic_load_n(&r.chain_from, __ATOMIC_RELAXED) ||
        s.identity() != __atomic_load_n(&r.chain_to, __ATOMIC_RELAXED)) [[unlikely]] {
        if (!chains(steps, k, b.layout, s.identity())) return;
    }
    const std::size_t n = s.size();
    for (std::size_t i = n - k; i < n; ++i) {
        const any& v = s.slot(i);
        if (v.content && v.content->refcount == 1 &&
            !(v.content->data && (holder_word(v) == core_word<numeric>() || holder_word(v) == core_word<bool>())))
            [[unlikely]]
            return;
    }
    domain_manager::cut_call_names(s, k, b.bits, b.layout,
                                   [&](std::size_t i, any::proxy* p) { steps[i].e->def->give_back(p); });
}

// Definitions, then a return: as run_steps<true> runs them. Once nothing is
// pending, a definition that ran no script code left nothing pending: the
// next one's poll and step hook would do nothing and are skipped.
bool run_defines_return(const std::vector<returning::step>& steps, runtime_type& inst, qx_impl::any& out) {
    const std::size_t last = steps.size() - 1;
    const scope_before b = before_defines(inst);
    bool calm = false;
    for (std::size_t i = 0; i < last; ++i) {
        const body::entry& e = *steps[i].e;
        try {
            if (!calm) enter(e);
            calm = e.def->run_inline<true>(inst) && (calm || quiet());
        } catch (const std::exception& ex) {
            e.src->rethrow_positioned(ex);
        }
        if (inst.return_flag) [[unlikely]]
            return false;
    }
    finish_return(*steps[last].e, calm, inst, out);
    take_back(steps, last, inst, b);
    return true;
}

// run_defines_return for one definition: no loop.
bool run_define_return(const std::vector<returning::step>& steps, runtime_type& inst, qx_impl::any& out) {
    const body::entry& e = *steps[0].e;
    const scope_before b = before_defines(inst);
    bool calm;
    try {
        enter(e);
        calm = e.def->run_inline<true>(inst) && quiet();
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
    if (inst.return_flag) [[unlikely]]
        return false;
    finish_return(*steps[1].e, calm, inst, out);
    take_back(steps, 1, inst, b);
    return true;
}

// True when steps are one or more definitions, then a return.
bool defines_return(const std::vector<returning::step>& steps) {
    using how = returning::how;
    if (steps.size() < 2 || steps.back().run != how::return_) return false;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
        if (steps[i].run != how::entry || steps[i].e->run != body::how::define) return false;
    return true;
}

// The whole_fn for steps.
returning::whole_fn whole_of(const std::vector<returning::step>& steps) {
    using how = returning::how;
    if (defines_return(steps)) return steps.size() == 2 ? run_define_return : run_defines_return;
    if (steps.size() == 2 && steps[0].run == how::entry && steps[1].run == how::return_) return run_entry_return;
    if (steps.size() != 2 || steps[0].run != how::if_integer_return || steps[1].run != how::return_) return run_top;
    const result& v = *steps[1].e->value;
    if (!v.pair) return run_top;
    const bool less = steps[0].e->cond->compares == signal_types::less;
    switch (v.pair_op) {
        case signal_types::add: return guarded_of<numeric_add, runtime_type::parse_add>(v.pair_leaves, less);
        case signal_types::sub: return guarded_of<numeric_sub, runtime_type::parse_sub>(v.pair_leaves, less);
        case signal_types::mul: return guarded_of<numeric_mul, runtime_type::parse_mul>(v.pair_leaves, less);
        default: return run_top;
    }
}

// Whether a and b are the same name read at the same fixed depth: in the same
// scope, with nothing run between, they read the same record.
bool same_name(const name_ref& a, const name_ref& b) {
    return a.at && b.at && a.depth == b.depth && a.depth < fixed_depth_limit && a.id->name == b.id->name;
}

// True when a step of steps may hand a value back.
bool hands(const std::vector<returning::step>& steps) {
    for (const returning::step& s : steps)
        if (s.run != returning::how::entry) return true;
    return false;
}

}  // namespace

returning::returning(const statement_list& list, const context_type* ctx) : entries(list, ctx) {
    steps.reserve(entries.list().size());
    auto keep = [&](std::unique_ptr<returning> p) {
        parts.push_back(std::move(p));
        return parts.back().get();
    };
    for (const body::entry& e : entries.list()) {
        step s{&e, nullptr, nullptr, nullptr, how::entry, false};
        if (e.run == body::how::return_) {
            s.run = how::return_;
        } else if (e.run == body::how::if_) {
            const auto& then = e.then->list();
            if (!e.scoped && then.size() == 1 && then[0].run == body::how::return_) {
                s.lone = &then[0];
                s.run = e.cond->name_with_integer() ? how::if_integer_return : how::if_return;
                s.returns_name = s.run == how::if_integer_return && same_name(e.cond->l.ref, s.lone->value->name);
            } else if (auto t = std::make_unique<returning>(static_cast<const statement_if*>(e.src)->body, ctx);
                       hands(t->steps)) {
                s.then = keep(std::move(t));
                s.run = how::if_;
            }
        } else if (e.run == body::how::ifelse) {
            // Both parts run this way when either may hand a value back.
            const auto* y = static_cast<const statement_ifelse*>(e.src);
            auto t = std::make_unique<returning>(y->then_part, ctx);
            auto o = std::make_unique<returning>(y->else_part, ctx);
            if (hands(t->steps) || hands(o->steps)) {
                s.then = keep(std::move(t));
                s.other = keep(std::move(o));
                s.run = how::ifelse;
            }
        }
        steps.push_back(s);
    }
    whole = whole_of(steps);
}

returning::~returning() = default;


bool returning::run_nested(runtime_type& inst, qx_impl::any& out) const {
    return run_steps<false>(steps, inst, out);
}

}  // namespace qx::compiled
