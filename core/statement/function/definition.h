// Function definitions and return.
#pragma once
#include <string>
#include <vector>

#include "lexer/tokens.h"
#include "statement/compiled/forms.h"
#include "statement/function/function.h"
#include "statement/statement.h"

namespace qx {

namespace compiled {
class result;
class returning;
}

// Puts a new protected callable holding a copy of the function into the innermost scope.
class statement_function final : public statement_base {
public:
    std::string mName;
    // The name as an identifier: hashed once, and its slot cached for the next run.
    var_id mNameId;
    function mFunc;
    bool mOverride;
    // Set by the struct generator for definitions in a struct body.
    bool mIsMember = false;
    std::string mDecl;
    // The parameters and body as written, for the dump.
    std::vector<std::string> mArgs;
    statement_list mBody;
    // The body as a call runs it, its returns handing their value back
    // (compiled/returning.h), made on the first call; unused where every call
    // takes the general path (then mReturning is false).
    compiled::lazy<compiled::returning> mReturns;
    bool mReturning = false;

    statement_function(std::shared_ptr<context_type> ctx, std::uint64_t line, std::string name, std::string decl,
                       std::vector<std::string> args, statement_list body, bool override_, bool vargs);
    ~statement_function() override;

    statement_types get_type() const noexcept override { return statement_types::function; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

// Stores a value in the current call's return slot and sets the return flag.
class statement_return final : public statement_base {
public:
    expr_tree mTree;
    // The value's compiled form, made on the first run_for_value.
    compiled::lazy<compiled::result> mValue;

    // Out of line, as the destructor: both need the compiled value's type.
    statement_return(std::shared_ptr<context_type> ctx, std::uint64_t line, expr_tree tree);
    ~statement_return() override;

    statement_types get_type() const noexcept override { return statement_types::return_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    // What run() does at the end of a function body, in its call frame: the
    // value is handed back instead of left in the return slot with the flag set
    // (inline where the call routines are).
    any run_for_value();
    // As run_for_value, in rt, the instance of the statement's own context,
    // which the caller has read already (a body that is this return alone).
    // Poll: false for a caller that polled for an interrupt right before.
    template <bool Poll>
    any run_for_value_in(runtime_type& rt);
    // As run_for_value_in<false> for a caller that wants a condition: 1 or 0
    // when the value's compiled nodes give a boolean, no record made; else -1,
    // the value into out.
    int run_for_condition_in(runtime_type& rt, any& out);
    void dump(std::ostream& os) const override;
};

// The expression a lambda's body evaluates: the tree of its return statement,
// which is what every lambda's body is (lambda.cpp). Inline, without a test of
// the statement's kind: every call of a lambda reads it.
inline const expr_tree::node* lambda_body_tree(const statement_base* body) {
    if (!body) [[unlikely]]
        throw internal_error("Null pointer accessed.");
    return static_cast<const statement_return*>(body)->mTree.root;
}

}  // namespace qx
