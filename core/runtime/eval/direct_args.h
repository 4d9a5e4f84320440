// The arguments of a direct call (a built-in method or function run from its
// routine) held in place instead of in an argument vector.
#pragma once
#include <cstddef>

#include "runtime/runtime.h"

namespace qx {

// At most this many, a method's object included.
constexpr std::size_t direct_capacity = 4;

// Released first to last, as a call's argument vector releases them.
struct direct_args {
    any v[direct_capacity];
    std::size_t n = 0;
    ~direct_args() {
        for (std::size_t i = 0; i < n; ++i) v[i].recycle();
    }
};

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

}  // namespace qx
