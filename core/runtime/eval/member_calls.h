// The call of a structure's member function at a member call site a.name(...).
// The runtime layer finds the member; the layer that knows script functions
// sets the routine that calls it with the arguments held in place (no argument
// vector, no std::function), giving what the general call gives. Unset, or
// with member layouts off (the reference for tests), the general call serves.
#pragma once
#include <cstddef>

#include "runtime/runtime.h"

namespace qx {

// At most this many arguments, the object included.
constexpr std::size_t member_call_capacity = 6;

// object: the receiver, method: the member's record (a callable of kind
// member_function), trees: the argument trees (nullptr for none), which fit.
using member_function_call = any (*)(runtime_type& rt, const any& object, const any& method, const expr_list* trees);

// Set once at start-up, before any script runs.
inline constinit member_function_call script_member_call = nullptr;

// Whether a held call can take the site's arguments: with the object, not more
// than fit, each with a tree, none expanded; trees is nullptr when none are passed.
inline bool member_arguments_fit(token_base* arguments, const expr_list*& trees) noexcept {
    trees = nullptr;
    if (!arguments || arguments->type() != token_types::arglist) return !arguments;
    trees = &static_cast<token_arglist*>(arguments)->trees;
    if (trees->size() >= member_call_capacity) return false;
    for (const expr_tree& t : *trees)
        if (!t.root || (t.root->data && t.root->data->type() == token_types::expand)) return false;
    return true;
}

// The trees of arguments that fit.
[[gnu::always_inline]] inline const expr_list* member_argument_trees(token_base* arguments) noexcept {
    return arguments ? &static_cast<token_arglist*>(arguments)->trees : nullptr;
}

}  // namespace qx
