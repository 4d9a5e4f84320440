// Internal helpers of the tree normaliser.
#pragma once
#include "compiler/compiler.h"

namespace qx {

namespace normaliser {

using node = expr_tree::node;

// A node exists and holds a token.
inline bool holds(const node* n) noexcept { return n && n->data; }

inline bool holds_kind(const node* n, token_types k) noexcept { return holds(n) && n->data->get_type() == k; }

// Declares the name in the innermost compile-time name set of the compiler.
void declare_name(compiler_type& compiler, const std::string& name);

// Declares every identifier of a declaration target (an identifier, or each
// element of a parallel list); other targets are refused.
void declare_targets(compiler_type& compiler, expr_tree::iterator it);

// Member deduction: a bare member name inside a struct becomes this.name.
void deduce_member(compiler_type& compiler, node* n);

// Compiles the lambda at n into a function value token.
void make_lambda(compiler_type& compiler, expr_tree& tree, node* n, compiler_type::trim_type mode);

}  // namespace normaliser
}  // namespace qx
