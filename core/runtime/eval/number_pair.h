// "+" (whose left operand is no sum), "-", "*" and "%" as the operator's handler
// evaluates them (dispatch.cpp): the right operand, then the left one. Two
// names or constants holding numbers are read in place (leaf.h); two numbers
// made by the operands (a call's results) give their result in the record of
// one that nothing else holds. Anything else takes the operator itself.
#pragma once
#include <typeinfo>
#include <utility>

#include "quenscript/any.h"
#include "quenscript/foreign_layouts.h"
#include "quenscript/integer_ops.h"
#include "quenscript/shared_scalars.h"
#include "quenscript/stack_guard.h"
#include "runtime/eval/leaf.h"
#include "runtime/layout.h"
#include "runtime/runtime.h"

namespace qx::number_pair {

// A new temporary holding s, as qx::rvalue(any::make<numeric>(s)) gives it.
[[gnu::always_inline]] inline any made(const numeric& s) {
    any v = any::make<numeric>(s);
    v.content->is_rvalue = true;
    return v;
}

// Whether the holder h is this core's private holder of a number, which may be
// written in place (a shared holder carries the same first word, and its mark).
[[gnu::always_inline]] inline bool private_number(const any::baseHolder* h) noexcept {
    return foreign::first_word(h) == foreign::holders.number &&
           !static_cast<const any::holder<numeric>*>(h)->marked();
}

// The same in the record of t when nothing else holds it: nobody can tell that
// record from a new one, and letting a number go runs nothing. Its holder is
// written in place when it is this core's private one, else it takes the
// holder a new record would (shared, or new).
[[gnu::always_inline]] inline any into(any& t, const numeric& s) {
    using shared = qx_impl::shared_scalars<numeric>;
    any::proxy* p = t.content;
    if (p->refcount != 1) return made(s);
    any::baseHolder* old = p->data;
    if (private_number(old)) {
        static_cast<any::holder<numeric>*>(old)->held = s;
    } else {
        // An integer's shared holder is found inline: most sums of small
        // numbers are small, and one of this core's shared holders needs no kill.
        any::holder<numeric>* fresh = s.is_integer ? shared::find_integer(s.value.i) : nullptr;
        p->data = fresh ? fresh : any::new_holder<numeric>(s);
        if (!shared::owns(old)) old->kill();
    }
    p->is_rvalue = true;
    p->protect_level = 0;
    return std::move(t);
}

// Lets go of the operand record o once its number is read: a record only this
// handle holds, with one of this core's shared holders, goes straight back to
// the pool (the holder's kill would do nothing); any other as its handle's end.
[[gnu::always_inline]] inline void drop(any& o) noexcept {
    any::proxy* p = o.content;
    if (p && p->refcount == 1 && qx_impl::shared_scalars<numeric>::owns(p->data)) {
        o.content = nullptr;
        any::allocator.give(p);
        return;
    }
    o.recycle();
}

// Whether v holds a number: this core's holder told inline, any other by is.
[[gnu::always_inline]] inline bool holds_number(const any& v) noexcept {
    if (v.content && foreign::first_word(v.content->data) == foreign::holders.number) [[likely]]
        return true;
    return v.is<numeric>();
}

// Whether leaf::value may give a record for the node n: a name, a constant
// or a member read; for any other node it gives nothing without reading.
inline bool may_be_leaf(const runtime_type::node* n) noexcept {
    const token_base* t = n ? n->data : nullptr;
    if (!t) return false;
    if (t->type() == token_types::id || t->type() == token_types::value) return true;
    if (t->type() != token_types::signal) return false;
    const signal_types s = static_cast<const token_signal*>(t)->signal;
    return s == signal_types::dot || s == signal_types::arrow;
}

// eval after the reference's switch: the operands and the step. Leaves: the
// right operand may be a leaf (may_be_leaf); when not, number_operands would
// give nothing without reading either, so it is not asked. Drop: the right
// operand's record is let go through drop, which pays where both operands are
// mostly fresh results (a returned operator of two calls), not where the right
// one is mostly a name's or a constant's.
template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&), bool Leaves = true,
          bool Drop = false>
[[gnu::always_inline]] inline any eval_operands(runtime_type& rt, const runtime_type::node* n) {
    // What the dispatcher checks before any operand.
    qx_impl::check_stack();
    if constexpr (Leaves)
        if (const leaf::pair in = leaf::number_operands(rt, n)) return made(num(in.ln(), in.rn()));
    any rv = rt.parse_expr(n->right);
    any lv = rt.parse_expr(n->left);
    if (holds_number(lv) && holds_number(rv)) [[likely]] {
        const numeric s = num(lv.unsafe_cval<numeric>(), rv.unsafe_cval<numeric>());
        if (lv.content->refcount == 1) {
            if constexpr (!Drop) return into(lv, s);
            any r = into(lv, s);
            drop(rv);
            return r;
        }
        return into(rv, s);
    }
    return qx::rvalue(op(lv, rv));
}

template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&), bool Leaves = true,
          bool Drop = false>
[[gnu::always_inline]] inline any eval(runtime_type& rt, const runtime_type::node* n) {
    // The reference for tests keeps the operator's own handler.
    if (member_layouts_off()) [[unlikely]]
        return rt.parse_expr_general(n, false);
    return eval_operands<num, op, Leaves, Drop>(rt, n);
}

}  // namespace qx::number_pair
