// Members of structures as places: read as an operand (x.m, p->m, this.q->x,
// a[k]->m) and written by a line (x.m = e, p->m op= e, ++this.n). A place is
// reached from the record of one name, through an element at a leaf and at
// most two members; each member is validated by one compare of the instance's
// layout with the one its identifier cached, so a loop finds the name's record
// once and runs quiet. What the general member read would not give in place
// (another layout, a protected instance, a member function, a shadow instance,
// a module's structure, a null or no pointer) and any value the in-place steps
// do not take is a miss: nothing changed, the general path's.
#pragma once
#include <cstdint>

#include "runtime/eval/leaf.h"
#include "statement/compiled/element.h"
#include "statement/compiled/forms.h"

namespace qx::compiled {

// The way from a name's record to a member's slot.
struct place {
    static constexpr int most_members = 2;

    name_ref base;
    leaf index;  // base[index] first, when indexed
    const var_id* ids[most_members] = {};
    const token_base* last = nullptr;  // the last member's token, for a property read
    bool arrows[most_members] = {};
    bool indexed = false;
    bool property = false;  // the last member is named as a property (property_name)
    std::uint8_t members = 0;

    // Fills out for a dot or arrow node of that shape; false for anything
    // else, and always while members are read by name (the reference).
    static bool of(const node* n, place& out);

    // The member's slot from b, the base's record, and i, the index's number
    // (when indexed), as the general member read reaches it; nullptr, having
    // changed nothing, where that read is not made in place. N: members.
    template <int N, int Ix = -1>
    [[gnu::always_inline]] const any* reach(const any& b, const numeric* i) const noexcept {
        const any* o = reach_slot<N, Ix>(b, i);
        return o && !qx::leaf::holds_member_function(*o) ? o : nullptr;
    }
    // The same, but the last slot may hold a member function: for a caller
    // that tells one first (a number is none) and turns it away itself.
    // Ix: 1 or 0 for a caller chosen for an indexed place or not, -1 to test.
    // Arrays, pointers and instances are told by their holders' type_info or
    // first words alone, and a member function in a slot before the last is
    // turned away by the next step's test (it is no pointer nor instance):
    // so a reach calls nothing. Another copy's array or pointer is a miss.
    // Arrows: bit k set for an arrow before member k, for a caller chosen
    // for the place's arrows; -1 to test them.
    template <int N, int Ix = -1, int Arrows = -1>
    [[gnu::always_inline]] const any* reach_slot(const any& b, const numeric* i) const noexcept {
        const any* o = &b;
        if ((Ix < 0 ? indexed : Ix == 1) && !(o = element_at<true>(*o, i))) return nullptr;
        for (int k = 0; k < N; ++k) {
            if ((Arrows < 0 ? arrows[k] : ((Arrows >> k) & 1) != 0) && !(o = pointer_target(*o))) return nullptr;
            if (!(o = qx::leaf::instance_slot(*o, *ids[k]))) return nullptr;
        }
        return o;
    }
    // The arrows as reach_slot's Arrows takes them.
    int arrow_bits() const noexcept { return (arrows[0] ? 1 : 0) | (arrows[1] ? 2 : 0); }
    // The target of o, one of this core's pointer holders; else nullptr.
    [[gnu::always_inline]] static const any* pointer_target(const any& o) noexcept {
        if (!o.content || holder_word(o) != core_word<pointer>()) return nullptr;
        return &static_cast<const any::holder<pointer>*>(o.content->data)->held.target;
    }
    // The same, the names read where they are bound.
    template <int N, int Ix = -1>
    [[gnu::always_inline]] const any* reach(runtime_type& rt) const {
        const bool ix = Ix < 0 ? indexed : Ix == 1;
        const numeric* i = ix ? index.number(rt) : nullptr;
        if (ix && !i) return nullptr;
        return reach<N, Ix>(base.get(rt), i);
    }
};

// The place's last member read as a library value's property (a.size,
// this.items.back, p->name.size): the value before it reached as reach_slot
// reaches it, then property_read (expr.h). Out of line: members of
// instances take reach alone.
template <int N, int Ix>
[[gnu::noinline]] bool place_property(const place& p, runtime_type& rt, value& out) {
    const numeric* i = nullptr;
    if constexpr (Ix == 1)
        if (!(i = p.index.number(rt))) return false;
    const any* o = p.reach_slot<N - 1, Ix>(p.base.get(rt), i);
    if (o && p.arrows[N - 1]) o = qx::leaf::member_object(*o, true);
    return o && property_read(*o, p.last, out);
}

// A place read as a compiled node: the slot's record (or a property of the
// library value before its last member). One routine per count of members
// and for an indexed place or not.
struct place_read final : expr {
    place at;
    explicit place_read(const place& p) : expr(routine(p)), at(p) {}
    // reach<N, Ix>. Property: the member names a property that nodes read
    // (property_name), tried where no instance's member is found: reach in
    // two steps, the value before the last member, then the member or, by a
    // tail call that keeps nothing live across it, the property.
    template <int N, int Ix, bool Property>
    static bool eval_place(const expr& e, runtime_type& rt, value& out) {
        const place& p = static_cast<const place_read&>(e).at;
        if constexpr (!Property) {
            const any* v = p.reach<N, Ix>(rt);
            if (!v) return false;
            out.rec = v;
            out.k = kind::record;
            return true;
        }
        const numeric* i = nullptr;
        if constexpr (Ix == 1)
            if (!(i = p.index.number(rt))) return false;
        const any* o = &p.base.get(rt);
        // A name's record is there: only a step may find none.
        if constexpr (N > 1 || Ix == 1)
            if (!(o = p.reach_slot<N - 1, Ix>(*o, i))) return false;
        if (p.arrows[N - 1] && !(o = place::pointer_target(*o))) return false;
        const any* v = qx::leaf::instance_slot(*o, *p.ids[N - 1]);
        if (!v) [[unlikely]] {
            if constexpr (Property)
                return property_of(*o, e, out);
            return false;
        }
        if (qx::leaf::holds_member_function(*v)) return false;
        out.rec = v;
        out.k = kind::record;
        return true;
    }
    [[gnu::noinline]] static bool property_of(const any& o, const expr& e, value& out) {
        const auto& r = static_cast<const place_read&>(e);
        return property_read(o, r.at.last, out, &r.memo);
    }
    qx::leaf::property_memo_slot memo;
    template <bool Property>
    static eval_fn routine_of(const place& p) noexcept {
        if (p.members == 1) return p.indexed ? eval_place<1, 1, Property> : eval_place<1, 0, Property>;
        return p.indexed ? eval_place<2, 1, Property> : eval_place<2, 0, Property>;
    }
    static eval_fn routine(const place& p) noexcept {
        return p.property ? routine_of<true>(p) : routine_of<false>(p);
    }
    template <bool Property>
    static bool reads(eval_fn f) noexcept {
        return f == eval_place<1, 0, Property> || f == eval_place<1, 1, Property> || f == eval_place<2, 0, Property> ||
               f == eval_place<2, 1, Property>;
    }
    static bool reads_place(eval_fn f) noexcept { return reads<false>(f) || reads<true>(f); }
};

// The place a node reads, or nullptr when it is no place_read.
inline const place* place_of(const expr* e) noexcept {
    return e && place_read::reads_place(e->eval) ? &static_cast<const place_read*>(e)->at : nullptr;
}

// "=" of the record r into the slot l, as store (element_store.h) makes it
// for a record: two numbers or two pointers of this core's holders, told by
// their first words, take the case of in_place::assign_record it reaches for
// them without the rest of its tests. False, nothing changed, where store is.
[[gnu::always_inline]] inline bool assign_record(const any& l, const any& r) {
    if (!r.content || r.content->is_rvalue || !in_place::writable(l)) return false;
    return assign_by_words(l, r) || in_place::assign_record(l, r);
}

}  // namespace qx::compiled
