/*
 * Builds while and loop statements and closes a loop with until. A constant condition picks a
 * simpler statement at translation, and any other is kept to be tested at run time. An until line
 * acts as the end of the block: it checks that a loop opened it and passes its condition to that
 * loop's generator.
 */
#include "codegen/generators/control_loops.h"

#include "statement/control/block.h"
#include "statement/control/loops.h"

namespace qx {

using namespace qx_impl;

namespace {

// A condition decided at translation: the value of its single value token.
const any* constant_condition(const expr_tree& condition) {
    token_base* root = condition.begin().data();
    if (!root || root->get_type() != token_types::value) return nullptr;
    return &static_cast<token_value*>(root)->data;
}

}  // namespace

statement_base* method_while::translate(const context_ref& ctx, token_lines& lines) {
    // Translated even when the condition turns out to be constant false, so errors in the body are
    // still reported.
    statement_list body = translate_body(ctx, lines);
    const std::uint64_t line = first_line_number(lines);
    const expr_tree& condition = expr_at(lines.front(), 1);
    if (const any* c = constant_condition(condition)) {
        // A constant false condition means no pass at all, hence no statement; a constant true one
        // becomes an endless loop.
        if (!c->const_val<bool>()) return nullptr;
        return new statement_loop(ctx, line, std::move(body));
    }
    return new statement_while(ctx, line, condition, std::move(body));
}

statement_base* method_loop::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_loop(ctx, first_line_number(lines), translate_body(ctx, lines));
}

statement_base* method_loop::translate(const context_ref& ctx, token_lines& lines, const expr_tree& condition) {
    statement_list body = translate_body(ctx, lines);
    const std::uint64_t line = first_line_number(lines);
    if (const any* c = constant_condition(condition)) {
        // The condition of until is tested after the body, so constant true means exactly one
        // pass, which is a plain block. Constant false never ends the loop.
        if (c->const_val<bool>()) return new statement_block(ctx, line, std::move(body));
        return new statement_loop(ctx, line, std::move(body));
    }
    return new statement_loop_until(ctx, line, condition, std::move(body));
}

statement_base* method_until::translate_end(method_base* opener, const context_ref& ctx, token_lines& lines,
                                            token_line& end_line) {
    // A missing opener, one with another target type and one of another class all give null, and
    // so the same error.
    auto* loop = opener && opener->get_target_type() == statement_types::loop ? dynamic_cast<method_loop*>(opener)
                                                                               : nullptr;
    if (!loop) throw compile_error("Use until in non-loop statement.");
    // The condition comes from the closing line, which is handed over separately and is not among
    // the block's lines.
    return loop->translate(ctx, lines, expr_at(end_line, 1));
}

}  // namespace qx
