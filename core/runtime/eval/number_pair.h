// "+" (whose left operand is no sum), "-", "*" and "%" as the operator's handler
// evaluates them (dispatch.cpp): the right operand, then the left one. Two
// names or constants holding numbers are read in place (leaf.h); two numbers
// made by the operands (a call's results) give their result in the record of
// one that nothing else holds. Anything else takes the operator itself.
#pragma once
#include <typeinfo>
#include <utility>

#include "quenscript/any.h"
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

// The same in the record of t when nothing else holds it: nobody can tell that
// record from a new one, and letting a number go runs nothing. Its holder is
// written in place when it is this core's private one, else it takes the
// holder a new record would (shared, or new).
[[gnu::always_inline]] inline any into(any& t, const numeric& s) {
    using shared = qx_impl::shared_scalars<numeric>;
    any::proxy* p = t.content;
    if (p->refcount != 1) return made(s);
    any::baseHolder* old = p->data;
    auto* h = static_cast<any::holder<numeric>*>(old);
    if (&typeid(*old) == &typeid(any::holder<numeric>) && !h->marked()) {
        h->held = s;
    } else {
        p->data = any::new_holder<numeric>(s);
        if (!shared::owns(old)) old->kill();
    }
    p->is_rvalue = true;
    p->protect_level = 0;
    return std::move(t);
}

template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&)>
[[gnu::always_inline]] inline any eval(runtime_type& rt, const runtime_type::node* n) {
    // The reference for tests keeps the operator's own handler.
    if (member_layouts_off()) [[unlikely]]
        return rt.parse_expr_general(n, false);
    // What the dispatcher checks before any operand.
    qx_impl::check_stack();
    if (const leaf::pair in = leaf::number_operands(rt, n)) return made(num(in.ln(), in.rn()));
    any rv = rt.parse_expr(n->right);
    any lv = rt.parse_expr(n->left);
    if (lv.is<numeric>() && rv.is<numeric>()) [[likely]]
        return into(lv.content->refcount == 1 ? lv : rv, num(lv.unsafe_cval<numeric>(), rv.unsafe_cval<numeric>()));
    return qx::rvalue(op(lv, rv));
}

}  // namespace qx::number_pair
