// Conditions read as booleans without a record for the result: the comparison,
// "!", "&&" and "||" at the top of a condition compute the answer directly.
// Operands are evaluated as the dispatcher does (right before left for a binary
// operator) and anything but two numbers goes to the operator itself with the
// same values, so its errors, script members and finalizers are the same.
#include <functional>

#include "quenscript/integer_ops.h"
#include "quenscript/stack_guard.h"
#include "runtime/eval/leaf.h"
#include "runtime/runtime.h"

namespace qx {

namespace {

using node = runtime_type::node;

// True when the value at n, should it be made at all, is a boolean: an operator
// above, perhaps in parentheses.
bool always_boolean(const node* n) noexcept {
    while (n && n->data) {
        token_base* tok = n->data;
        if (tok->type() == token_types::expr) {
            n = static_cast<token_expr*>(tok)->tree.root;
            continue;
        }
        return tok->type() == token_types::signal && is_condition_signal(static_cast<token_signal*>(tok)->signal);
    }
    return false;
}

template <class Cmp>
bool ordered(runtime_type& rt, const node* n, any (*general)(const any&, const any&), Cmp cmp) {
    if (const leaf::pair in = leaf::number_operands(rt, n)) return numeric_compare(in.ln(), in.rn(), cmp);
    any rv = rt.parse_expr(n->right);
    any lv = rt.parse_expr(n->left);
    if (lv.is<numeric>() && rv.is<numeric>())
        return numeric_compare(lv.unsafe_cval<numeric>(), rv.unsafe_cval<numeric>(), cmp);
    return general(lv, rv).const_val<bool>();
}

bool equality(runtime_type& rt, const node* n, bool want) {
    if (const leaf::pair in = leaf::number_operands(rt, n)) return numeric_equal(in.ln(), in.rn()) == want;
    any rv = rt.parse_expr(n->right);
    any lv = rt.parse_expr(n->left);
    if (lv.is<numeric>() && rv.is<numeric>())
        return numeric_equal(lv.unsafe_cval<numeric>(), rv.unsafe_cval<numeric>()) == want;
    // Two strings compare by their bytes, as their holders do, without a record
    // for the answer.
    if (lv.is<std::string>() && rv.is<std::string>())
        return (lv.unsafe_cval<std::string>() == rv.unsafe_cval<std::string>()) == want;
    return (want ? runtime_type::parse_equ(lv, rv) : runtime_type::parse_neq(lv, rv)).const_val<bool>();
}

}  // namespace

bool runtime_type::eval_condition(const node* n) {
    token_base* tok = n ? n->data : nullptr;
    if (!tok) return parse_expr(n).const_val<bool>();
    if (tok->type() == token_types::expr) {
        qx_impl::check_stack();
        return eval_condition(static_cast<token_expr*>(tok)->tree.root);
    }
    if (tok->type() != token_types::signal) return parse_expr(n).const_val<bool>();
    const signal_types s = static_cast<token_signal*>(tok)->signal;
    if (!is_condition_signal(s)) return parse_expr(n).const_val<bool>();
    // What the dispatcher checks before any operand.
    qx_impl::check_stack();
    switch (s) {
        case signal_types::less: return ordered(*this, n, parse_und, std::less<>{});
        case signal_types::greater: return ordered(*this, n, parse_abo, std::greater<>{});
        case signal_types::less_equal: return ordered(*this, n, parse_ueq, std::less_equal<>{});
        case signal_types::greater_equal: return ordered(*this, n, parse_aeq, std::greater_equal<>{});
        case signal_types::equal: return equality(*this, n, true);
        case signal_types::not_equal: return equality(*this, n, false);
        // Each side must be a boolean itself, the left first; the right only when needed.
        case signal_types::logic_and: return eval_condition(n->left) && eval_condition(n->right);
        case signal_types::logic_or: return eval_condition(n->left) || eval_condition(n->right);
        default: {
            // "!" of something other than a boolean is the operator's own error, not the condition's.
            if (always_boolean(n->right)) return !eval_condition(n->right);
            // A name, constant or array element holding a boolean is read in place.
            const any* e = leaf::element(*this, n->right);
            if (!e) e = leaf::value(*this, n->right);
            if (e && e->is<bool>()) return !e->unsafe_cval<bool>();
            any v = parse_expr(n->right);
            if (v.is<bool>()) return !v.unsafe_cval<bool>();
            return parse_not(v).const_val<bool>();
        }
    }
}

}  // namespace qx
