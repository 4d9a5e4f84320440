/*
 * Gives the front end a way to turn a lambda into a callable script function without knowing the
 * function class. The maker is installed through a shared hook, and it wraps the lambda's
 * expression in a single return statement.
 */
#include "codegen/generators/control_rules.h"

#include "compiler/normaliser/lambda.h"
#include "instance/context.h"
#include "instance/instance.h"
#include "statement/function/definition.h"

namespace qx_impl {

using namespace qx;

namespace {

// A lambda: its body is one return statement over the lambda's expression.
callable make_lambda(const lambda_parts& parts) {
    auto* body = new statement_return(parts.context, parts.line, expr_tree());
    // The expression is copied, so the return statement has its own nodes, apart from the tree in
    // parts.
    body->mTree.root = expr_tree::copy(parts.body, nullptr);
    function f(parts.context, parts.declaration, body, parts.variadic, true, parts.names, statement_list{body});
    // Has to be set before the next line moves f into the callable.
    f.mBindSelf = parts.variadic && parts.uses_self;
    return callable{std::function<any(args_type&)>(std::move(f)), callable::plain};
}

}  // namespace

void install_statement_hooks() noexcept {
    make_lambda_function = make_lambda;
}

}  // namespace qx_impl
