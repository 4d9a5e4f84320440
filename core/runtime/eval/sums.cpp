// Sums of several operands: a + b + c + ... in one step.
#include <string>

#include "quenscript/integer_ops.h"
#include "quenscript/stack_guard.h"
#include "runtime/layout.h"
#include "runtime/runtime.h"

namespace qx {

// The reference runs (names looked up by name) keep the nested adds.
any runtime_type::on_add_chain(runtime_type& rt, const node* n) {
    if (member_layouts_off()) [[unlikely]]
        return rt.parse_expr_general(n, false);
    return rt.eval_add_chain(n);
}

// The operands of a + b + c + ... at n in the order the nested adds evaluate
// them: each add its right operand first, then its left one; the leftmost
// last. A longer chain leaves its inner adds to the leftmost operand's own
// evaluation.
struct runtime_type::add_operands {
    static constexpr std::size_t most = 16;
    any right[most];
    std::size_t k = 0;
    any leftmost;
    // The text's final length when every operand is a string.
    bool strings = false;
    std::size_t room = 0;
};

void runtime_type::eval_add_operands(const node* n, add_operands& ops) {
    const node* x = n;
    do {
        ops.right[ops.k++] = parse_expr(x->right);
        x = x->left;
    } while (ops.k < add_operands::most && is_sum(x));
    ops.leftmost = parse_expr(x);
    ops.strings = ops.leftmost.is<std::string>();
    if (ops.strings) ops.room = ops.leftmost.unsafe_val<std::string>().size();
    for (std::size_t i = 0; ops.strings && i < ops.k; ++i) {
        ops.strings = ops.right[i].is<std::string>();
        if (ops.strings) ops.room += ops.right[i].unsafe_val<std::string>().size();
    }
}

// The steps from the innermost add out, each as "+" takes it, each operand let
// go once used as the nested adds let theirs go.
any runtime_type::fold_adds(add_operands& ops) {
    any acc = std::move(ops.leftmost);
    while (ops.k > 0) {
        any rv = std::move(ops.right[--ops.k]);
        any sum;
        if (ops.strings)
            sum = add_strings(acc, rv, ops.room);
        else if (acc.is<numeric>() && rv.is<numeric>())
            sum = any::make<numeric>(numeric_add(acc.unsafe_cval<numeric>(), rv.unsafe_cval<numeric>()));
        else
            sum = parse_add(acc, rv);
        acc.recycle();
        acc = qx::rvalue(sum);
    }
    return acc;
}

any runtime_type::eval_add_chain(const node* n) {
    qx_impl::check_stack();
    add_operands ops;
    eval_add_operands(n, ops);
    return fold_adds(ops);
}

}  // namespace qx
