#include "statement/function/lambda.h"

#include <vector>

#include "statement/function/definition.h"
#include "statement/resolve/name_reads.h"
#include "statement/resolve/names.h"

namespace qx {

namespace {

using node = expr_tree::node;

// A lambda's body is one expression evaluated right in its call's scope, which
// holds the parameters and nothing else: every read of a parameter's name there
// is fixed to the parameter's slot in that scope (depth 0), as the name resolver
// fixes a function body's reads. Nothing in an expression binds a name in that
// scope, a member's name after "." or "->" is no read, and a lambda inside (a
// value by now) keeps its own tree.
void fix_parameter_reads(node* root, const std::vector<std::string>& names) {
    for_each_name_read(root, [&](node* n) {
        var_id& id = static_cast<token_id*>(n->data)->id;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != id.name) continue;
            id.kept();
            n->fixed_slot = static_cast<std::uint32_t>(i);
            n->fixed_depth = 0;
            break;
        }
    });
}

}  // namespace

callable make_lambda_function(const lambda_parts& parts) {
    auto* body = new statement_return(parts.context, parts.line, expr_tree());
    body->mTree.root = expr_tree::copy(parts.body, nullptr);
    function f(parts.context, parts.declaration, body, parts.variadic, true, parts.names, statement_list{body});
    f.mBindSelf = parts.variadic && parts.uses_self;
    // Only where every call binds the parameters in order into an empty scope
    // (distinct names: hash_args kept their keys).
    if (!parts.variadic && !f.mArgKeys.empty() && !names_fixed_off())
        fix_parameter_reads(body->mTree.root, f.mArgs);
    return callable{std::function<any(args_type&)>(std::move(f)), callable::plain};
}

}  // namespace qx
