/*
 * Makes the statements of expression, break and continue lines; an expression is read from
 * position 0, since no keyword stands before it.
 */
#include "codegen/generators/expression.h"

#include "codegen/generators/line_parts.h"
#include "compiler/compiler.h"
#include "runtime/context.h"
#include "statement/expression.h"

namespace qx {

statement_base* method_expression::translate(const context_ref& ctx, token_lines& lines) {
    const expr_tree& tree = expression_at(lines, 0);
    const bool drop_constants = ctx && ctx->compiler && ctx->compiler->ignore_constant_lines;
    // A line that is just 5 has a value token at its root and is dropped when the flag is set.
    // Without a context or compiler the flag counts as off and the statement is kept.
    if (drop_constants && tree.root && tree.root->data && tree.root->data->get_type() == token_types::value)
        return nullptr;
    return new statement_expression(ctx, line_number_of(lines), tree);
}

statement_base* method_break::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_break(ctx, line_number_of(lines));
}

statement_base* method_continue::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_continue(ctx, line_number_of(lines));
}

}  // namespace qx
