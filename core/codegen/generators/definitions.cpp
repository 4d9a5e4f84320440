/*
 * Turns var, link and constant lines into statements, reading the definition from the expression
 * at position 1 of the line. Preprocess has the compiler check the definition, then translate
 * wraps the same tree in a statement. A link line gets var's check by inheritance; a constant line
 * has its own preprocess, which also defines the names.
 */
#include "codegen/generators/definitions.h"

#include "codegen/generators/line_parts.h"
#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/definitions.h"

namespace qx {

void method_var::preprocess(const context_ref& ctx, token_lines& lines) {
    compiler_of(ctx).check_define_var(expression_at(lines, 1).begin(), false, false);
}

statement_base* method_var::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_var(ctx, line_number_of(lines), expression_at(lines, 1), false);
}

// The last argument, true here, is all that separates a link from a var.
statement_base* method_link::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_var(ctx, line_number_of(lines), expression_at(lines, 1), true);
}

void method_constant::preprocess(const context_ref& ctx, token_lines& lines) {
    const expr_tree& tree = expression_at(lines, 1);
    compiler_of(ctx).check_define_var(tree.begin(), false, true);
    runtime_of(ctx).parse_define_var(tree.begin(), true, false);
}

statement_base* method_constant::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_constant(ctx, line_number_of(lines), expression_at(lines, 1));
}

}  // namespace qx
