// What constant folding asks of the evaluator: the compiler decides what may
// fold, the evaluator computes it against the scopes it keeps.
#pragma once
#include <cstddef>
#include <string>

#include "lexer/tree.h"
#include "lexer/tokens.h"
#include "quenscript/any.h"

namespace qx {

class fold_host {
public:
    // The value of a sub-tree.
    virtual qx_impl::any evaluate(const expr_tree::node* n) = 0;
    virtual qx_impl::any string_literal(const std::string& literal, const std::string& suffix) = 0;
    // a.member
    virtual qx_impl::any member(const qx_impl::any& a, token_base* member) = 0;
    // The value bound to the identifier in the scope depth levels out, or the
    // null value; also null unless there are expected scopes, so that compile-time
    // levels and scopes correspond.
    virtual qx_impl::any constant_at(var_id& id, std::size_t depth, std::size_t expected) = 0;
    // A namespace written in the script (not a library's).
    virtual bool is_script_namespace(const qx_impl::any& v) = 0;

protected:
    ~fold_host() = default;
};

}  // namespace qx
