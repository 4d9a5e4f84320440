// Arithmetic, ordering, equality, logic, pairs and choices.
#include <algorithm>
#include <cmath>

#include "quenscript/integer_ops.h"
#include "quenscript/process.h"
#include "runtime/eval/number_pair.h"
#include "runtime/eval/text_calls.h"
#include "runtime/runtime.h"

namespace qx {

namespace {

// Evaluates arithmetic, comparison and logic operators, plus pairs and choices, mostly on operands
// that are already computed. Arithmetic and ordering test the operand types first, because the
// unchecked accessors that follow rely on that test; a mismatch ends in the error raised here,
// which carries the operator's name. Logic and choice receive tree nodes instead, so a branch that
// is not needed is never evaluated. Results go into new records, except where a string temporary
// is extended in place or a choice passes on its branch's value. Compound assignments fall back on
// these operators when their in-place step does not apply.
[[noreturn]] void unsupported_operands(const char* op) {
    throw runtime_error(std::string("Unsupported operator operations(") + op + ").");
}

template <numeric (*op)(const numeric&, const numeric&)>
any number_op(const any& l, const any& r, const char* name) {
    if (!l.is<numeric>() || !r.is<numeric>()) unsupported_operands(name);
    return any::make<numeric>(op(l.unsafe_cval<numeric>(), r.unsafe_cval<numeric>()));
}

// The four orderings: numbers as numbers, strings byte-wise, nothing else.
template <class Cmp>
any ordering(const any& l, const any& r, const char* name, Cmp cmp) {
    if (l.is<numeric>() && r.is<numeric>())
        return any::make<bool>(numeric_compare(l.unsafe_cval<numeric>(), r.unsafe_cval<numeric>(), cmp));
    // compare gives a negative, zero or positive int, which cmp sets against 0: "a" with "b" is
    // negative, so < and <= hold. A number beside a string passes neither test and throws.
    if (l.is<std::string>() && r.is<std::string>())
        return any::make<bool>(cmp(l.unsafe_val<std::string>().compare(r.unsafe_val<std::string>()), 0));
    unsupported_operands(name);
}

}  // namespace

// Both operands must already be known to be strings. room is a capacity hint in bytes, and 0 means
// no hint.
any runtime_type::add_strings(const any& l, const any& r, std::size_t room) {
    const std::string& right = r.unsafe_val<std::string>();
    // The running text of a + b + c is a temporary nobody else holds: it
    // takes the right text in place instead of being copied into a new one.
    const any::proxy& p = *l.content;
    if (p.is_rvalue && p.refcount == 1 && p.protect_level == 0) {
        std::string& left = l.unsafe_val<std::string>();
        // With room 0 this does nothing, and the append grows the string as needed.
        left.reserve(room);
        left += right;
        return l;
    }
    const std::string& left = l.unsafe_val<std::string>();
    std::string sum;
    sum.reserve(std::max(room, left.size() + right.size()));
    sum.append(left).append(right);
    return any::make<std::string>(std::move(sum));
}

// The left operand decides: text takes a number or any other non-empty value on its right, while a
// number takes only a number. So "a" + 1 gives "a1", but 1 + "a" throws.
any runtime_type::parse_add(const any& l, const any& r) {
    if (l.is<numeric>() && r.is<numeric>())
        return any::make<numeric>(numeric_add(l.unsafe_cval<numeric>(), r.unsafe_cval<numeric>()));
    if (l.is<std::string>() && r.is<std::string>()) return add_strings(l, r, 0);
    if (l.is<std::string>() && r.is<numeric>()) {
        // A whole number's digits go straight after the left text.
        const numeric& n = r.unsafe_cval<numeric>();
        // An integer passes 0 as the precision; only a float reads the process's setting. When the
        // helper returns false, numeric_to_text makes the text instead.
        if (number_text digits;
            whole_number_digits(n, n.is_integer ? 0 : current_process->output_precision, digits)) {
            const std::string& left = l.unsafe_val<std::string>();
            std::string sum;
            sum.reserve(left.size() + digits.size);
            sum.append(left).append(digits.digits, digits.size);
            return any::make<std::string>(std::move(sum));
        }
        // A number's text runs no script code: the left text goes in front of it.
        std::string sum = numeric_to_text(r.unsafe_cval<numeric>());
        sum.insert(0, l.unsafe_val<std::string>());
        return any::make<std::string>(std::move(sum));
    }
    if (l.is<std::string>() && r.has_value()) {
        // The right text first: making it may run script code that changes l (snapshot.h).
        std::string right = r.to_string();
        // The type test above no longer holds once script code has run, so it is repeated before
        // the unchecked read.
        if (!l.is<std::string>()) unsupported_operands("Add");
        return any::make<std::string>(l.unsafe_val<std::string>() + right);
    }
    unsupported_operands("Add");
}

any runtime_type::parse_sub(const any& l, const any& r) { return number_op<numeric_sub>(l, r, "Sub"); }

any runtime_type::parse_mul(const any& l, const any& r) { return number_op<numeric_mul>(l, r, "Mul"); }

// Two integers stay an integer only when the division is exact: 6 / 3 gives 2, while 7 / 2 gives
// the float 3.5.
any runtime_type::parse_div(const any& l, const any& r) {
    if (!l.is<numeric>() || !r.is<numeric>()) unsupported_operands("Div");
    const numeric& a = l.unsafe_cval<numeric>();
    const numeric& b = r.unsafe_cval<numeric>();
    if (a.is_integer && b.is_integer) {
        // Only an integer pair throws here; with a float on either side, a zero divisor goes
        // through floating-point division.
        if (b.value.i == 0) throw runtime_error("Divide by zero.");
        // Must precede the remainder test, since INT64_MIN % -1 overflows too.
        if (b.value.i == -1) return any::make<numeric>(wrapping_neg(a.value.i));  // INT64_MIN / -1 wraps
        if (a.value.i % b.value.i == 0) return any::make<numeric>(a.value.i / b.value.i);
    }
    return any::make<numeric>(a.as_float() / b.as_float());
}

// Takes the unevaluated node and hands on both the bare number operation and the full operator.
// Both rest on numeric_sub, so they agree on numbers.
any runtime_type::on_sub_pair(runtime_type& rt, const node* n) {
    return number_pair::eval<numeric_sub, parse_sub>(rt, n);
}

any runtime_type::on_mul_pair(runtime_type& rt, const node* n) {
    return number_pair::eval<numeric_mul, parse_mul>(rt, n);
}

any runtime_type::on_mod_pair(runtime_type& rt, const node* n) {
    return number_pair::eval<numeric_mod, parse_mod>(rt, n);
}

any runtime_type::parse_mod(const any& l, const any& r) { return number_op<numeric_mod>(l, r, "Mod"); }

// The result is a float even for two integers: 2 to the power 3 gives 8.0.
any runtime_type::parse_pow(const any& l, const any& r) {
    if (!l.is<numeric>() || !r.is<numeric>()) unsupported_operands("Pow");
    return any::make<numeric>(std::pow(l.unsafe_cval<numeric>().as_float(), r.unsafe_cval<numeric>().as_float()));
}

any runtime_type::parse_minus(const any& v) {
    if (!v.is<numeric>()) unsupported_operands("Minus");
    const numeric& a = v.unsafe_cval<numeric>();
    // Negating INT64_MIN wraps back to INT64_MIN.
    if (a.is_integer) return any::make<numeric>(wrapping_neg(a.value.i));
    return any::make<numeric>(-a.value.f);
}

any runtime_type::parse_not(const any& v) {
    if (!v.is<bool>()) unsupported_operands("Not");
    return any::make<bool>(!v.unsafe_cval<bool>());
}

any runtime_type::parse_equ(const any& l, const any& r) { return any::make<bool>(l == r); }
// Negates == rather than comparing separately, so the two operators cannot disagree.
any runtime_type::parse_neq(const any& l, const any& r) { return any::make<bool>(!(l == r)); }

any runtime_type::parse_und(const any& l, const any& r) {
    return ordering(l, r, "Und", [](auto a, auto b) { return a < b; });
}
any runtime_type::parse_abo(const any& l, const any& r) {
    return ordering(l, r, "Abo", [](auto a, auto b) { return a > b; });
}
any runtime_type::parse_ueq(const any& l, const any& r) {
    return ordering(l, r, "Ueq", [](auto a, auto b) { return a <= b; });
}
any runtime_type::parse_aeq(const any& l, const any& r) {
    return ordering(l, r, "Aeq", [](auto a, auto b) { return a >= b; });
}

// The right node is evaluated only when the left is true, so its side effects and errors are
// otherwise skipped.
any runtime_type::parse_and(const node* l, const node* r) {
    if (!parse_expr(l).const_val<bool>()) return any::make<bool>(false);
    return any::make<bool>(parse_expr(r).const_val<bool>());
}

any runtime_type::parse_or(const node* l, const node* r) {
    if (parse_expr(l).const_val<bool>()) return any::make<bool>(true);
    return any::make<bool>(parse_expr(r).const_val<bool>());
}

// A pair cannot directly hold another pair. Both members go through qx::copy, the right one first.
any runtime_type::parse_pair(const any& l, const any& r) {
    if (l.is<pair_type>() || r.is<pair_type>()) unsupported_operands("Pair");
    any second = qx::copy(r);
    any first = qx::copy(l);
    return any::make<pair_type>(std::move(first), std::move(second));
}

any runtime_type::parse_choice(const any& cond, const node* choices) {
    if (!cond.is<bool>()) unsupported_operands("Choice");
    if (!choices) throw internal_error("The expression tree is not available.");
    // The choices node holds the true branch on its left and the false branch on its right; only
    // the selected one runs.
    return parse_expr(cond.unsafe_cval<bool>() ? choices->left : choices->right);
}

}  // namespace qx
