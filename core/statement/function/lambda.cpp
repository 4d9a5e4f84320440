#include "statement/function/lambda.h"

#include "statement/function/definition.h"

namespace qx {

callable make_lambda_function(const lambda_parts& parts) {
    auto* body = new statement_return(parts.context, parts.line, expr_tree());
    body->mTree.root = expr_tree::copy(parts.body, nullptr);
    function f(parts.context, parts.declaration, body, parts.variadic, true, parts.names, statement_list{body});
    f.mBindSelf = parts.variadic && parts.uses_self;
    return callable{std::function<any(args_type&)>(std::move(f)), callable::plain};
}

}  // namespace qx
