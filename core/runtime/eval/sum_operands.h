// The operands of a sum a + b + c + ... in the order the nested adds evaluate
// them: each add its right operand first, then its left one; the leftmost
// last. A longer chain than one step takes leaves its inner adds to the
// leftmost operand's own evaluation.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

#include "quenscript/integer_ops.h"
#include "runtime/runtime.h"

namespace qx {

struct sum_operands {
    static constexpr std::size_t most = 16;
    // Only right[0..k) are made: a sum of two pays for one handle, not sixteen.
    union {
        any right[most];
    };
    std::size_t k = 0;
    any leftmost;

    sum_operands() noexcept {}
    sum_operands(const sum_operands&) = delete;
    sum_operands& operator=(const sum_operands&) = delete;
    // Let go as a plain array of them after the leftmost would be: the
    // leftmost first, then from the last made down.
    ~sum_operands() {
        leftmost.recycle();
        while (k > 0) right[--k].~any();
    }

    static bool is_sum(const runtime_type::node* n) noexcept {
        return n && n->data && n->data->type() == token_types::signal &&
               static_cast<const token_signal*>(n->data)->signal == signal_types::add;
    }

    // One step of the nested adds, acc + rv as "+" takes it: acc is let go
    // once used and the sum comes back as the next step's temporary.
    static any add_step(any& acc, const any& rv) {
        any sum;
        if (acc.is<numeric>() && rv.is<numeric>())
            sum = any::make<numeric>(numeric_add(acc.unsafe_cval<numeric>(), rv.unsafe_cval<numeric>()));
        else
            sum = runtime_type::parse_add(acc, rv);
        acc.recycle();
        return qx::rvalue(sum);
    }

    // The operands of the sum at n, an add.
    void eval(runtime_type& rt, const runtime_type::node* n) {
        const runtime_type::node* x = n;
        do {
            new (&right[k]) any(rt.parse_expr(x->right));
            ++k;
            x = x->left;
        } while (k < most && is_sum(x));
        leftmost = rt.parse_expr(x);
    }
};

}  // namespace qx
