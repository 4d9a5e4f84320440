// Small token tests shared by bracket grouping, the parser and the normaliser.
#pragma once
#include "lexer/tokens.h"

namespace qx::grouping {

inline bool is_signal(const token_base* t, signal_types s) noexcept {
    return t && t->get_type() == token_types::signal && static_cast<const token_signal*>(t)->signal == s;
}

inline bool is_action(const token_base* t, action_types a) noexcept {
    return t && t->get_type() == token_types::action && static_cast<const token_action*>(t)->action == a;
}

// Signal code of t, or error when t is no signal.
inline signal_types signal_of(const token_base* t) noexcept {
    return t && t->get_type() == token_types::signal ? static_cast<const token_signal*>(t)->signal
                                                     : signal_types::error;
}

inline bool has_kind(const token_base* t, token_types k) noexcept { return t && t->get_type() == k; }

}  // namespace qx::grouping
