// The arguments of a direct call (a built-in method or function run from its
// routine) held in place instead of in an argument vector.
#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "runtime/runtime.h"

namespace qx {

// At most this many, a method's object included.
constexpr std::size_t direct_capacity = 4;

// Up to N argument handles held in place, released first to last, as a call's
// argument vector releases them. Only the n handles made are ever touched: a
// call pays for the arguments it has, not for the capacity. Direct calls and
// script call sites both hold their arguments so.
template <std::size_t N>
struct held_handles {
    union {
        any v[N];
    };
    std::size_t n = 0;

    held_handles() noexcept {}
    held_handles(const held_handles&) = delete;
    held_handles& operator=(const held_handles&) = delete;
    ~held_handles() {
        for (std::size_t i = 0; i < n; ++i) std::destroy_at(&v[i]);
    }

    void push(const any& a) noexcept {
        ::new (&v[n]) any(a);
        ++n;
    }
    void push(any&& a) noexcept {
        ::new (&v[n]) any(std::move(a));
        ++n;
    }
};

using direct_args = held_handles<direct_capacity>;
static_assert(sizeof(direct_args) == (direct_capacity + 1) * sizeof(void*));

// Whether a direct call can hold the site's arguments (not more than fit, no
// array expanded); trees: their trees, or nullptr when the site passes none.
[[gnu::always_inline]] inline bool direct_arguments_fit(token_base* arguments, const expr_list*& trees) noexcept {
    trees = nullptr;
    if (!arguments || arguments->type() != token_types::arglist) return true;
    trees = &static_cast<token_arglist*>(arguments)->trees;
    if (trees->size() >= direct_capacity) return false;
    for (const expr_tree& t : *trees)
        if (t.root && t.root->data && t.root->data->type() == token_types::expand) return false;
    return true;
}

// Reads the argument whose tree's root is e into the empty slot without
// running script code, as a call's argument vector holds it (shared, its
// temporary mark cleared): true; false, nothing done, for an argument that
// takes parse_expr. The statement layer gives the reader of its call sites
// (call_args.h: the common shapes and the compiled arguments); none given,
// every argument takes parse_expr.
using direct_argument_reader = bool (*)(runtime_type& rt, const runtime_type::node* e, any& slot);
inline constinit direct_argument_reader direct_argument = nullptr;

// What runs before an argument takes parse_expr, the only one that may run
// script code: nothing by default.
struct no_direct_hook {
    void operator()() const noexcept {}
};

// One argument at the root e into the empty slot: by direct_argument, or
// else (before_general run first) by parse_expr.
template <class Hook = no_direct_hook>
[[gnu::always_inline]] inline void read_direct_argument(runtime_type& rt, const runtime_type::node* e, any& slot,
                                                        Hook&& before_general = {}) {
    const direct_argument_reader read = direct_argument;
    if (read && read(rt, e, slot)) [[likely]]
        return;
    before_general();
    slot = qx::lvalue(rt.parse_expr(e));
}

// Evaluates the trees left to right into args, as a call's argument vector is
// made (an empty tree is the same error).
template <class Hook = no_direct_hook>
[[gnu::always_inline]] inline void eval_direct_arguments(runtime_type& rt, const expr_list* trees, direct_args& args,
                                                         Hook&& before_general = {}) {
    if (!trees) return;
    for (const expr_tree& t : *trees) {
        if (!t.root) throw qv::error("E000E");
        read_direct_argument(rt, t.root, *::new (&args.v[args.n]) any(), before_general);
        ++args.n;
    }
}

}  // namespace qx
