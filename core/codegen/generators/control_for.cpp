/*
 * Builds for loops from a head of three comma-separated parts, such as i = 0, i < 10, ++i, held in
 * one parallel token. The block form checks the head and declares its variable in preprocess,
 * before the body is translated, and translate then reads the head again without checking it. The
 * one-line form does both steps in translate and makes its body from a single expression.
 */
#include "codegen/generators/control_for.h"

#include <array>

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/control/for.h"
#include "statement/expression.h"

namespace qx {

using namespace qx_impl;

namespace {

// The three parts of a for head; the first is checked as a variable definition.
const expr_list& check_head(const context_ref& ctx, const token_lines& lines, bool declare) {
    // A tree without a root and a root without a token are both treated as null, and refused below
    // before the type is read.
    token_base* root = expr_at(lines.front(), 1).root ? expr_at(lines.front(), 1).root->data : nullptr;
    if (!root) throw internal_error("Null pointer accessed.");
    // The type test comes first because the cast is valid only for a parallel token. A head of two
    // or four parts is refused like one that is no list at all.
    if (root->get_type() != token_types::parallel || static_cast<token_parallel*>(root)->trees.size() != 3)
        throw compile_error("Wrong grammar in for statement, expect <id> = <expression>, <condition>, <process>");
    const expr_list& parts = static_cast<token_parallel*>(root)->trees;
    compiler_of(ctx).check_define_var(parts[0].begin(), declare, false);
    return parts;
}

std::array<expr_tree, 3> head_of(const expr_list& parts) { return {parts[0], parts[1], parts[2]}; }

// The head after the check that preprocess made.
const expr_list& checked_head(const token_lines& lines) {
    // The cast has no type check of its own: it relies on preprocess having accepted this same
    // line.
    return static_cast<token_parallel*>(root_of(expr_at(lines.front(), 1)))->trees;
}

}  // namespace

void method_for::preprocess(const context_ref& ctx, token_lines& lines) { check_head(ctx, lines, true); }

statement_base* method_for::translate(const context_ref& ctx, token_lines& lines) {
    // The body comes first because translating it moves the first line; the head is read through
    // lines.front() only afterwards.
    statement_list body = translate_body(ctx, lines);
    return new statement_for(ctx, first_line_number(lines), head_of(checked_head(lines)), std::move(body));
}

statement_base* method_for_do::translate(const context_ref& ctx, token_lines& lines) {
    // Checks without declaring, since this form opens no block whose name set could hold the
    // variable.
    const expr_list& parts = check_head(ctx, lines, false);
    const std::uint64_t line = first_line_number(lines);
    // Position 3 of the line holds the loop's single body expression, which becomes a list of one
    // statement.
    statement_list body{new statement_expression(ctx, line, expr_at(lines.front(), 3))};
    return new statement_for(ctx, line, head_of(parts), std::move(body));
}

}  // namespace qx
