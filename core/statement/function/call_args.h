// The arguments of a script call, evaluated at its site into an array held in
// place, each as the general call's argument vector holds it: the value the
// argument's tree gives, shared, its temporary mark cleared. Plain call sites
// and member call sites use the same evaluator. The common shapes are read
// without the evaluator's dispatch: a name by its resolved slot, a constant as
// its shared record, a member read (o.m, p->m, this.q->x) by its slot, an
// element a[i] inside its array (names or constants; nothing grows), and a
// sum, difference, product or remainder of two names or constants that are
// numbers. Any other argument its compiled nodes read when they can
// (statement/compiled/argument.h: they run no script code either); what they
// do not read, and any shape meeting another type, takes parse_expr, which
// then gives the value, the error and the effects.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "quenscript/integer_ops.h"
#include "runtime/eval/direct_args.h"
#include "runtime/eval/leaf.h"
#include "runtime/runtime.h"
#include "statement/compiled/argument.h"
#include "statement/compiled/element.h"
#include "statement/compiled/holds.h"

namespace qx::call_args {

using node = runtime_type::node;

// At most this many arguments are held in place, a member call's object included.
constexpr std::size_t capacity = 6;

using held = held_handles<capacity>;

// Puts a into the empty handle slot (nothing to release there), as the
// general call's argument vector holds it: shared or handed on, and the
// record no longer temporary.
template <class A>
[[gnu::always_inline]] inline void put(any& slot, A&& a) noexcept {
    ::new (&slot) any(std::forward<A>(a));
    if (slot.content) slot.content->is_rvalue = false;
}

// Up to N argument handles of a site that passes exactly N, each empty until
// its argument is held: the array's end needs no count, and an argument is
// held at a known place. Released first to last, as held releases them.
template <std::size_t N>
struct fixed {
    union {
        any v[N];
    };
    static constexpr std::size_t n = N;

    fixed() noexcept {
        for (std::size_t i = 0; i < N; ++i) ::new (&v[i]) any();
    }
    fixed(const fixed&) = delete;
    fixed& operator=(const fixed&) = delete;
    ~fixed() {
        for (std::size_t i = 0; i < N; ++i) std::destroy_at(&v[i]);
    }
};

// The number a leaf operand holds, for the arithmetic shapes: a name's record
// (read by its slot; an unbound name throws what its handler throws) or a
// constant's; nullptr for anything else, which then takes the general path.
// Narrower than leaf::number_operands (no members) and told by the holder's
// table alone: an argument such as n - 1 or i % 7 is the hot case.
// A number is read through this core's holder only: one of another copy of the
// core is left to the general path.
[[gnu::always_inline]] inline const numeric* leaf_number(runtime_type& rt, const node* e) {
    const token_base* t = e ? e->data : nullptr;
    if (!t) return nullptr;
    const any* rec;
    if (t->type() == token_types::id)
        rec = &rt.name_at(e);
    else if (t->type() == token_types::value)
        rec = &static_cast<const token_value*>(t)->data;
    else
        return nullptr;
    if (!rec->content || compiled::holder_word(*rec) != compiled::core_word<numeric>()) return nullptr;
    return &rec->unsafe_cval<numeric>();
}

// A new record for the holder data (any::new_record), its allocation inlined
// too: out of line, a site paid a call for it. It is not temporary already.
[[gnu::always_inline]] inline any::proxy* new_number_record(any::baseHolder* data) {
    any::proxy* p;
    try {
        p = static_cast<any::proxy*>(any::allocator.take());
    } catch (...) {
        data->kill();
        throw;
    }
    p->is_rvalue = false;
    p->protect_level = 0;
    p->refcount = 1;
    p->data = data;
    return p;
}

// any::make<numeric>(v).
[[gnu::always_inline]] inline any::proxy* new_number(const numeric& v) {
    return new_number_record(any::new_holder<numeric>(v));
}

// any::make<numeric>(numeric(i)), told shared or not by the integer alone.
[[gnu::always_inline]] inline any::proxy* new_integer(std::int64_t i) {
    any::baseHolder* data = qx_impl::shared_scalars<numeric>::find_integer(i);
    if (!data) [[unlikely]]
        data = any::holder<numeric>::allocator.alloc(numeric(i));
    return new_number_record(data);
}

// l op r for two leaves holding numbers, as the operator's handler computes
// it, into the empty slot: the right operand read first (its error, if any,
// comes first), then the left, then the number step; false, nothing done, for
// any other operands.
// IntOp: Op's step for two integers (Op gives numeric(IntOp(l, r)) then),
// taken here without Op's call or its number in memory; nullptr: Op alone.
template <numeric (*Op)(const numeric&, const numeric&), std::int64_t (*IntOp)(std::int64_t, std::int64_t) = nullptr>
[[gnu::always_inline]] inline bool leaf_arith(runtime_type& rt, const node* e, any& slot) {
    const numeric* r = leaf_number(rt, e->right);
    if (!r) return false;
    const numeric* l = leaf_number(rt, e->left);
    if (!l) return false;
    if constexpr (IntOp != nullptr) {
        if (l->is_integer && r->is_integer) [[likely]] {
            slot.content = new_integer(IntOp(l->value.i, r->value.i));
            return true;
        }
    }
    slot.content = new_number(Op(*l, *r));
    return true;
}

// The value at e as parse_expr gives it; a name is read as its handler reads
// it, without the dispatch (a member call's receiver).
[[gnu::always_inline]] inline any operand(runtime_type& rt, const node* e) {
    const token_base* t = e ? e->data : nullptr;
    if (t && t->type() == token_types::id) [[likely]]
        return rt.name_at(e);
    return rt.parse_expr(e);
}

// The general path for one argument: the value parse_expr gives.
[[gnu::noinline]] any general(runtime_type& rt, const node* e);

// What runs before an argument takes the general path, the only one that may
// run script code: nothing by default.
struct no_hook {
    void operator()() const noexcept {}
};

// An operator's argument at e (the signal t) into the empty slot when it has
// one of the shapes read in place; false, nothing done, for any other.
[[gnu::always_inline]] inline bool operator_shape(runtime_type& rt, const node* e, const token_base* t, any& slot) {
    if (t->type() != token_types::signal) return false;
    // Tests in a row, not a switch: its table cost more than the one or two
    // tests most arguments (n - 1, i + 1) take.
    const signal_types op = static_cast<const token_signal*>(t)->signal;
    if (op == signal_types::sub) return leaf_arith<numeric_sub, wrapping_sub>(rt, e, slot);
    if (op == signal_types::add) return leaf_arith<numeric_add, wrapping_add>(rt, e, slot);
    if (op == signal_types::mul) return leaf_arith<numeric_mul, wrapping_mul>(rt, e, slot);
    if (op == signal_types::mod) return leaf_arith<numeric_mod>(rt, e, slot);
    if (op == signal_types::access) {
        // The index first, as the general read takes it; an element past the
        // end (which that read grows the array for), an index of another kind
        // and anything but an array are the general path's.
        const any* i = leaf::value(rt, e->right);
        if (!i || !i->content || compiled::holder_word(*i) != compiled::core_word<numeric>()) return false;
        const any* a = leaf::value(rt, e->left);
        if (!a) return false;
        const any* v = compiled::element_at<true>(*a, &in_place::read_number(*i));
        if (!v) return false;
        put(slot, *v);
        return true;
    }
    if (op == signal_types::dot || op == signal_types::arrow) {
        // The member's record, as the member read hands it back; anything the
        // read in place turns away (a member function, another layout) is the
        // general path's.
        if (!leaf::member_read_fits(e)) return false;
        const any* v = leaf::member(rt, e);
        if (!v) return false;
        put(slot, *v);
        return true;
    }
    return false;
}

// One argument at e (a tree's root, never null: the site's arguments fit)
// into the empty slot when it has one of the shapes read in place or its
// compiled nodes read it; false, nothing done (or the error of an unbound
// name thrown), for any other. A name first: most arguments are.
[[gnu::always_inline]] inline bool fast(runtime_type& rt, const node* e, any& slot) {
    const token_base* t = e->data;
    if (t && t->type() == token_types::id) [[likely]] {
        put(slot, rt.name_at(e));
        return true;
    }
    if (!t) return false;
    if (t->type() == token_types::value) {
        put(slot, static_cast<const token_value*>(t)->data);
        return true;
    }
    return operator_shape(rt, e, t, slot) || compiled::argument(rt, e, slot);
}

// One argument at e, by fast or else by the general path; before_general
// runs right before the general path, if the argument takes it.
template <class Args, class Hook = no_hook>
[[gnu::always_inline]] inline void push(runtime_type& rt, const node* e, Args& args, Hook&& before_general = {}) {
    any* slot = ::new (&args.v[args.n]) any();
    if (!fast(rt, e, *slot)) {
        before_general();
        put(*slot, general(rt, e));
    }
    ++args.n;
}

// Every argument of a site, left to right.
template <class Args, class Hook = no_hook>
[[gnu::always_inline]] inline void eval(runtime_type& rt, const expr_list& trees, Args& args,
                                        Hook&& before_general = {}) {
    for (const expr_tree& t : trees) push(rt, t.root, args, before_general);
}

}  // namespace qx::call_args
