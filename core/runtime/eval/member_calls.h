// The call of a structure's member function at a member call site a.name(...).
// The runtime layer finds the member; the layer that knows script functions
// gives the routine that calls it with the arguments held in place (no
// argument vector, no std::function), seams.script_member_call
// (runtime/statement_seams.h), which gives what the general call gives.
#pragma once
#include <cstddef>
#include <typeinfo>

#include "runtime/runtime.h"
#include "runtime/statement_seams.h"
#include "runtime/structure.h"

namespace qx {

// At most this many arguments, the object included.
constexpr std::size_t member_call_capacity = 6;

// The member function at the slot the identifier caches, when the instance a
// (one of this copy's, its holder's type says) may be read and carries the
// layout the slot was cached on; else null (the general lookup then decides,
// with its errors).
[[gnu::always_inline]] inline const any* layout_member_function(const any& a, const var_id& id) {
    if (a.content->protect_level > 1) return nullptr;
    const domain_type& members = *a.unsafe_val<structure>().scope;
    if (id.scope != members.identity()) return nullptr;
    const any& f = members.slot(id.slot);
    // This copy's callables only, told by the holder's type alone.
    if (!f.content || &typeid(*f.content->data) != &typeid(any::holder<callable>) ||
        f.unsafe_val<callable>().kind != callable::member_function)
        return nullptr;
    return &f;
}

// The number of the site's arguments when a held call can take them (with the
// object, not more than fit, each with a tree, none expanded), else
// no_member_fit; trees is nullptr when none are passed.
constexpr std::size_t no_member_fit = std::size_t(-1);
[[gnu::always_inline]] inline std::size_t member_arguments_fit(const token_base* arguments,
                                                               const expr_list*& trees) noexcept {
    trees = nullptr;
    if (!arguments) return 0;
    if (arguments->type() != token_types::arglist) return no_member_fit;
    trees = &static_cast<const token_arglist*>(arguments)->trees;
    // Counted on the walk: a deque works its size out in several steps.
    std::size_t n = 0;
    for (const expr_tree& t : *trees)
        if (++n >= member_call_capacity || !t.root || (t.root->data && t.root->data->type() == token_types::expand))
            return no_member_fit;
    return n;
}

// The trees of arguments that fit.
[[gnu::always_inline]] inline const expr_list* member_argument_trees(token_base* arguments) noexcept {
    return arguments ? &static_cast<token_arglist*>(arguments)->trees : nullptr;
}

}  // namespace qx
