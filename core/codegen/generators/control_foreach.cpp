/*
 * Builds foreach loops from a line with the loop variable at position 1 and the expression to loop
 * over at position 3. The block form declares the variable in preprocess, so that the name is
 * known when the body lines are handled. The one-line form takes its body from position 5 and
 * declares nothing.
 */
#include "codegen/generators/control_foreach.h"

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/control/foreach.h"
#include "statement/expression.h"

namespace qx {

using namespace qx_impl;

namespace {

// The loop variable: the identifier at the root of the first expression.
const std::string& loop_variable(const token_lines& lines) {
    const expr_tree& tree = expr_at(lines.front(), 1);
    if (!tree.root || !tree.root->data) throw internal_error("Null pointer accessed.");
    // A null name means that the root is some other token, such as a value or an operator.
    const std::string* name = root_name(tree);
    if (!name) throw compile_error("Wrong grammar in foreach statement, expect <id>");
    return *name;
}

}  // namespace

void method_foreach::preprocess(const context_ref& ctx, token_lines& lines) {
    compiler_of(ctx).names.declare(loop_variable(lines));
}

statement_base* method_foreach::translate(const context_ref& ctx, token_lines& lines) {
    // The reference is to the string in the identifier token, not to the line's storage, so it
    // still holds after translate_body has moved the first line.
    const std::string& name = loop_variable(lines);
    statement_list body = translate_body(ctx, lines);
    return new statement_foreach(ctx, first_line_number(lines), name, expr_at(lines.front(), 3), std::move(body));
}

statement_base* method_foreach_do::translate(const context_ref& ctx, token_lines& lines) {
    const std::string& name = loop_variable(lines);
    const std::uint64_t line = first_line_number(lines);
    statement_list body{new statement_expression(ctx, line, expr_at(lines.front(), 5))};
    return new statement_foreach(ctx, line, name, expr_at(lines.front(), 3), std::move(body));
}

}  // namespace qx
