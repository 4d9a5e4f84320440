// Small tests and reads of tokens and tree nodes, shared by bracket grouping, the
// parser, the normaliser, the definitions and the generators.
#pragma once
#include "lexer/tokens.h"
#include "lexer/tree.h"
#include "quenscript/errors.h"

namespace qx::token_tests {

inline bool is_signal(const token_base* t, signal_types s) noexcept {
    return t && t->type() == token_types::signal && static_cast<const token_signal*>(t)->signal == s;
}

inline bool is_action(const token_base* t, action_types a) noexcept {
    return t && t->type() == token_types::action && static_cast<const token_action*>(t)->action == a;
}

// Signal code of t, or error when t is no signal.
inline signal_types signal_of(const token_base* t) noexcept {
    return t && t->type() == token_types::signal ? static_cast<const token_signal*>(t)->signal
                                                     : signal_types::error;
}

inline bool has_kind(const token_base* t, token_types k) noexcept { return t && t->type() == k; }

// The token of a tree node; a node without one is an internal error.
inline token_base* token_of(expr_tree::iterator it) {
    token_base* t = it.data();
    if (!t) throw internal_error("Null pointer accessed.");
    return t;
}

// The trees of a parallel list.
inline const expr_list& elements_of(token_base* t) { return static_cast<token_parallel*>(t)->trees; }

}  // namespace qx::token_tests
