/*
 * Turns block, if and else lines into statements. The body of an if is translated as one flat list
 * in which an else line is just a marker statement, and the if generator splits the list there.
 * Before that, preprocessing leaves a marker name in the block's name set, by which an else line
 * recognises that it stands directly in an if. A condition that is already a constant is decided
 * here, so that no test remains at run time.
 */
#include "codegen/generators/control_block.h"

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/control/block.h"

namespace qx {

using namespace qx_impl;

statement_base* method_block::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_block(ctx, first_line_number(lines), translate_body(ctx, lines));
}

void method_if::preprocess(const context_ref& ctx, token_lines&) { compiler_of(ctx).names.declare(if_marker); }

statement_base* method_if::translate(const context_ref& ctx, token_lines& lines) {
    statement_list body = translate_body(ctx, lines);
    const std::uint64_t line = first_line_number(lines);
    auto marker = body.end();
    for (auto it = body.begin(); it != body.end(); ++it) {
        if ((*it)->get_type() != statement_types::else_) continue;
        if (marker != body.end()) throw compile_error("Multi Else Grammar.");
        marker = it;
    }
    const expr_tree& cond = expr_at(lines.front(), 1);
    token_base* root = cond.begin().data();
    // A value token at the root means the condition is known now; an empty tree or any other token
    // counts as not constant.
    const bool constant = root && root->get_type() == token_types::value;

    if (marker != body.end()) {
        statement_list then_part(body.begin(), marker);
        // Starts one past the marker, so the else statement itself is in neither part.
        statement_list else_part(marker + 1, body.end());
        if (constant) {
            const bool yes = static_cast<token_value*>(root)->data.const_val<bool>();
            // Only the chosen part is kept: with a constant true condition the else part never
            // reaches the resulting statement.
            return new statement_block(ctx, line, yes ? std::move(then_part) : std::move(else_part));
        }
        return new statement_ifelse(ctx, line, cond, std::move(then_part), std::move(else_part));
    }
    if (!constant) return new statement_if(ctx, line, cond, std::move(body));
    if (static_cast<token_value*>(root)->data.const_val<bool>()) return new statement_block(ctx, line, std::move(body));
    // A constant false condition without an else part yields no statement at all, so callers must
    // accept a null result.
    return nullptr;
}

void method_else::preprocess(const context_ref& ctx, token_lines&) {
    name_sets& names = compiler_of(ctx).names;
    if (!names.declared_in_innermost(if_marker)) throw compile_error("Do not allowed standalone else statement.");
    // Names defined in the first part must not be visible in the else part, so both the scope and
    // the name set start afresh.
    scopes_of(ctx).clear_domain();
    names.clear_innermost();
    // Clearing has removed the marker too. Without declaring it again, a second else would be
    // refused here as standalone and never reach the multiple else check in translate.
    names.declare(if_marker);
}

statement_base* method_else::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_else(ctx, first_line_number(lines));
}

}  // namespace qx
