#include "statement/compiled/member_store.h"

#include "quenscript/value_types.h"
#include "runtime/eval/in_place.h"
#include "statement/compiled/element_store.h"

namespace qx::compiled {

namespace {

enum class store_op : std::uint8_t { assign, add, sub, mul, increment, decrement };
// Where the value comes from: the name r, the number constant r (for a
// compound step), the constant fixed, a compiled node (source), or nowhere
// (a step).
enum class value_from : std::uint8_t { name, constant, fixed, source, none };

const member_store_plan& store_plan_of(const line& f) noexcept { return static_cast<const member_store_plan&>(*f.object); }

// The slot of f's place, its base the target and its index the leaf l.
// Slot: as reach_slot gives it, a member function not yet turned away.
// N: members, Ix: indexed.
template <int N, bool Ix, bool Slot = false, int Arrows = -1, class Names>
[[gnu::always_inline]] inline const any* place_slot(const line& f, const place& p, const Names& names) {
    const numeric* i = nullptr;
    if (Ix && !(i = names.l_number(f))) return nullptr;
    if constexpr (Slot)
        return p.reach_slot<N, Ix, Arrows>(names.target(f), i);
    else
        return p.reach<N, Ix>(names.target(f), i);
}

// "=" of r into the slot s, no two numbers: out of line, so that the
// numbers' step stays short.
[[gnu::noinline]] bool assign_member_other(const any& s, const any& r) {
    return !qx::leaf::holds_member_function(s) && assign_record(s, r);
}

// The operation of Op on two numbers.
template <store_op Op>
inline constexpr numeric (*number_op)(const numeric&, const numeric&) = Op == store_op::add   ? numeric_add
                                                                       : Op == store_op::sub ? numeric_sub
                                                                                             : numeric_mul;

// The write of v into the slot s, as the line's operator makes it on a name.
template <store_op Op>
[[gnu::always_inline]] inline bool write_slot(const any& s, const value& v) {
    if constexpr (Op == store_op::assign)
        return store(s, v);
    else if constexpr (Op == store_op::increment)
        return step_record<1>(s);
    else if constexpr (Op == store_op::decrement)
        return step_record<-1>(s);
    else
        return compound_record<number_op<Op>>(s, v.number());
}

// The same for the record r of a name.
template <store_op Op>
[[gnu::always_inline]] inline bool write_record(const any& s, const any& r) {
    if constexpr (Op == store_op::assign) {
        return assign_record(s, r);
    } else {
        return compound_record<number_op<Op>>(s, holds<numeric>(r) ? &in_place::read_number(r) : nullptr);
    }
}

// The whole step with a value that needs no node: the value, then the place.
template <store_op Op, value_from V, int N, bool Ix, int Arrows = -1, class Names>
[[gnu::always_inline]] inline bool write_member_place(const line& f, const Names& names) {
    if constexpr (V == value_from::name && Op == store_op::assign) {
        const any& r = names.r(f);
        const any* s = place_slot<N, Ix, true, Arrows>(f, store_plan_of(f).at, names);
        if (!s) return false;
        if (writable(*s) && assign_calling_nothing(*s, r)) [[likely]]
            return true;
        return assign_member_other(*s, r);
    } else if constexpr (V == value_from::name) {
        const any& r = names.r(f);
        const any* s = place_slot<N, Ix>(f, store_plan_of(f).at, names);
        return s && write_record<Op>(*s, r);
    } else {
        const any* s = place_slot<N, Ix>(f, store_plan_of(f).at, names);
        if (!s) return false;
        if constexpr (V == value_from::constant)
            return compound_record<number_op<Op>>(*s, &f.r.c);
        else
            return write_slot<Op>(*s, f.fixed);
    }
}

template <store_op Op, value_from V, int N, bool Ix>
void run_member_place(const line& f, runtime_type& rt) {
    if constexpr (V == value_from::source) {
        value v;
        if ((*f.source)(rt, v)) [[likely]]
            if (const any* s = place_slot<N, Ix>(f, store_plan_of(f).at, by_lookup{rt}); s && write_slot<Op>(*s, v))
                [[likely]]
                return;
    } else {
        if (write_member_place<Op, V, N, Ix>(f, by_lookup{rt})) [[likely]]
            return;
    }
    f.missed(rt);
}

// On found records, an index in this core's number holder read by its
// first word alone (quick_number_at), so that the step calls nothing but its
// last call; one in another holder takes the whole step.
// NameIx: the index is a name (no constant to test for).
template <bool NameIx>
struct by_quick_records : by_records {
    [[gnu::always_inline]] const numeric* l_number(const line& f) const {
        return f.l.quick_number_at<NameIx>(at.l);
    }
};
template <store_op Op, value_from V, int N, bool Ix>
[[gnu::noinline]] bool found_member_place_whole(const line& f, const found_records& at) {
    return write_member_place<Op, V, N, Ix>(f, by_records{at});
}
// Arrows and NameIx as the place has them, or -1 and false for a step that
// tests them (reach_slot, quick_number_at).
template <store_op Op, value_from V, int N, bool Ix, int Arrows = -1, bool NameIx = false>
bool found_member_place(const line& f, const found_records& at) {
    if constexpr (Ix)
        if (!f.l.quick_number_at<NameIx>(at.l)) [[unlikely]]
            return found_member_place_whole<Op, V, N, Ix>(f, at);
    return write_member_place<Op, V, N, Ix, Arrows>(f, by_quick_records<NameIx>{{at}});
}

// The found step of "=" of a name, the most common store, chosen for the
// place's arrows and index; the others test them.
template <store_op Op, value_from V, int N, bool Ix, int Arrows = 0>
line::found_fn found_for(const place& p) {
    if constexpr (Op != store_op::assign || V != value_from::name) {
        return found_member_place<Op, V, N, Ix>;
    } else if constexpr (Arrows < (1 << N)) {
        if (p.arrow_bits() != Arrows) return found_for<Op, V, N, Ix, Arrows + 1>(p);
        if (Ix && p.index.ref.at) return found_member_place<Op, V, N, Ix, Arrows, true>;
        return found_member_place<Op, V, N, Ix, Arrows, false>;
    } else {
        return found_member_place<Op, V, N, Ix>;
    }
}

template <store_op Op, value_from V, int N, bool Ix>
void choose_shape(member_store_plan& p) {
    p.run = run_member_place<Op, V, N, Ix>;
    if constexpr (V != value_from::source) p.found = found_for<Op, V, N, Ix>(p.at);
}
// The routines for the place's count of members, and whether it is indexed.
template <store_op Op, value_from V>
void choose_steps(member_store_plan& p) {
    if (p.at.members == 1)
        p.at.indexed ? choose_shape<Op, V, 1, true>(p) : choose_shape<Op, V, 1, false>(p);
    else
        p.at.indexed ? choose_shape<Op, V, 2, true>(p) : choose_shape<Op, V, 2, false>(p);
}

// One side a node, the other an empty operand (++x, x--): that node, else nullptr.
const node* stepped_place(const node* n) noexcept {
    if (!n->left || !n->right || !n->left->data == !n->right->data) return nullptr;
    return n->left->data ? n->left : n->right;
}

template <store_op Op>
void choose_steps_by_value(member_store_plan& p, value_from v) {
    switch (v) {
        case value_from::name: return choose_steps<Op, value_from::name>(p);
        case value_from::constant:
            if constexpr (Op != store_op::assign) choose_steps<Op, value_from::constant>(p);
            return;
        case value_from::source: return choose_steps<Op, value_from::source>(p);
        default: return;
    }
}

}  // namespace

bool member_store(line& f, const node* n, signal_types s) {
    store_op o;
    const node* target = n->left;
    switch (s) {
        case signal_types::assign: o = store_op::assign; break;
        case signal_types::add_assign: o = store_op::add; break;
        case signal_types::sub_assign: o = store_op::sub; break;
        case signal_types::mul_assign: o = store_op::mul; break;
        case signal_types::increase:
        case signal_types::decrease:
            o = s == signal_types::increase ? store_op::increment : store_op::decrement;
            target = stepped_place(n);
            if (!target) return false;
            break;
        default: return false;
    }
    place p;
    if (!place::of(target, p)) return false;
    // The value, all of it decided before f is touched.
    value_from v = value_from::none;
    leaf r;
    value fixed{};
    const expr* source = nullptr;
    if (o == store_op::assign && constant_of(n->right, fixed)) {
        v = value_from::fixed;
    } else if (o != store_op::increment && o != store_op::decrement) {
        if (leaf::of(n->right, r)) {
            v = r.ref.at ? value_from::name : value_from::constant;
        } else if ((source = compile(n->right, f.nodes))) {
            v = value_from::source;
        } else {
            return false;
        }
    }
    auto* plan = f.nodes.make<member_store_plan>(p);
    switch (o) {
        case store_op::assign:
            if (v == value_from::fixed)
                choose_steps<store_op::assign, value_from::fixed>(*plan);
            else
                choose_steps_by_value<store_op::assign>(*plan, v);
            break;
        case store_op::add: choose_steps_by_value<store_op::add>(*plan, v); break;
        case store_op::sub: choose_steps_by_value<store_op::sub>(*plan, v); break;
        case store_op::mul: choose_steps_by_value<store_op::mul>(*plan, v); break;
        case store_op::increment: choose_steps<store_op::increment, value_from::none>(*plan); break;
        case store_op::decrement: choose_steps<store_op::decrement, value_from::none>(*plan); break;
    }
    f.target = p.base;
    f.l = p.index;
    f.r = r;
    f.fixed = fixed;
    f.source = source;
    f.object = plan;
    return true;
}

void run_member_store(const line& f, runtime_type& rt) { store_plan_of(f).run(f, rt); }

line::found_fn member_store_found(const line& f) noexcept { return store_plan_of(f).found; }

}  // namespace qx::compiled
