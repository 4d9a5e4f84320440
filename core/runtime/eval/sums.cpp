// Sums of several operands: a + b + c + ... in one step.
#include <cstdint>
#include <new>
#include <string>

#include "quenscript/integer_ops.h"
#include "quenscript/stack_guard.h"
#include "runtime/eval/number_pair.h"
#include "runtime/eval/sum_operands.h"
#include "runtime/eval/text_calls.h"
#include "runtime/layout.h"
#include "runtime/runtime.h"

namespace qx {

// The reference runs (names looked up by name) keep the nested adds.
any runtime_type::on_add_chain(runtime_type& rt, const node* n) {
    if (member_layouts_off()) [[unlikely]]
        return rt.parse_expr_general(n, false);
    return rt.eval_add_chain(n);
}

// The operands, and the text's final length when every operand is a string.
// A right operand that is a call of the built-in to_string on a whole number
// is held as the number's text (texted), its record never made.
struct runtime_type::add_operands : sum_operands {
    bool strings = false;
    std::size_t room = 0;
    std::uint32_t texted = 0;
    number_text texts[most];
    static_assert(most <= 32);

    bool is_text(std::size_t i) const noexcept { return (texted >> i) & 1; }
    // The record the call would have given for right[i].
    any made(std::size_t i) const {
        return qx::rvalue(any::make<std::string>(texts[i].digits, texts[i].size));
    }
};

namespace {
[[gnu::always_inline]] inline bool is_to_string_call(const runtime_type::node* n) noexcept {
    if (!n) return false;
    void (*h)() = __atomic_load_n(&n->decoded, __ATOMIC_RELAXED);
    return h == reinterpret_cast<void (*)()>(&on_to_string_call) &&
           __atomic_load_n(&n->decoded_for, __ATOMIC_RELAXED) == n->data;
}
}  // namespace

void runtime_type::eval_add_operands(const node* n, add_operands& ops) {
    const node* x = n;
    do {
        const node* r = x->right;
        if (is_to_string_call(r)) {
            any* slot = new (&ops.right[ops.k]) any();
            ++ops.k;
            to_string_operand(*this, r, *slot, ops.texts[ops.k - 1]);
            if (ops.texts[ops.k - 1].size) ops.texted |= std::uint32_t(1) << (ops.k - 1);
        } else {
            new (&ops.right[ops.k]) any(parse_expr(r));
            ++ops.k;
        }
        x = x->left;
    } while (ops.k < add_operands::most && is_sum(x));
    ops.leftmost = parse_expr(x);
    ops.strings = ops.leftmost.is<std::string>();
    if (ops.strings) ops.room = ops.leftmost.unsafe_val<std::string>().size();
    for (std::size_t i = 0; ops.strings && i < ops.k; ++i) {
        if (ops.is_text(i)) {
            ops.room += ops.texts[i].size;
            continue;
        }
        ops.strings = ops.right[i].is<std::string>();
        if (ops.strings) ops.room += ops.right[i].unsafe_val<std::string>().size();
    }
}

// The steps from the innermost add out, each as "+" takes it, each operand let
// go once used as the nested adds let theirs go.
any runtime_type::fold_adds(add_operands& ops) {
    any acc = std::move(ops.leftmost);
    if (ops.strings) {
        // Texts: no step can fail or run script code, so the text is built
        // once, in the leftmost operand when it is a temporary nobody else
        // holds (as the first step would take it), else in a new one.
        const any::proxy& p = *acc.content;
        if (p.is_rvalue && p.refcount == 1 && p.protect_level == 0) {
            acc.unsafe_val<std::string>().reserve(ops.room);
        } else {
            std::string text;
            text.reserve(ops.room);
            text.append(acc.unsafe_cval<std::string>());
            acc = any::make<std::string>(std::move(text));
        }
        std::string& text = acc.unsafe_val<std::string>();
        while (ops.k > 0) {
            --ops.k;
            if (ops.is_text(ops.k)) {
                text.append(ops.texts[ops.k].digits, ops.texts[ops.k].size);
                continue;
            }
            text.append(ops.right[ops.k].unsafe_cval<std::string>());
            ops.right[ops.k].recycle();
        }
        return qx::rvalue(acc);
    }
    while (ops.k > 0) {
        any rv = std::move(ops.right[--ops.k]);
        if (ops.is_text(ops.k)) rv = ops.made(ops.k);
        acc = sum_operands::add_step(acc, rv);
    }
    return acc;
}

any runtime_type::on_add_pair(runtime_type& rt, const node* n) {
    return number_pair::eval<numeric_add, parse_add>(rt, n);
}

any runtime_type::eval_add_chain(const node* n) {
    qx_impl::check_stack();
    add_operands ops;
    eval_add_operands(n, ops);
    return fold_adds(ops);
}

}  // namespace qx
