/*
 * Builds switch statements from case and default blocks. Each case or default line is translated
 * on its own into a statement that carries a block, and the enclosing switch then sorts these into
 * a table from tag to block and at most one default block. Tags must be constants, which is what
 * lets the table be complete at translation.
 */
#include "codegen/generators/control_switch.h"

#include "statement/control/switch.h"

namespace qx {

using namespace qx_impl;

statement_base* method_switch::translate(const context_ref& ctx, token_lines& lines) {
    statement_list body = translate_body(ctx, lines);
    statement_switch::case_table table;
    // Stays null when the switch has no default.
    statement_block* default_block = nullptr;
    for (statement_base* s : body) {
        // The errors name the offending case, default or stray statement.
        try {
            switch (s->get_type()) {
            case statement_types::case_: {
                auto* c = static_cast<statement_case*>(s);
                // try_emplace leaves an existing entry alone and reports false, so a second case
                // with the tag 1 is refused instead of replacing the first.
                if (!table.try_emplace(c->tag, c->block).second) throw compile_error("Redefinition of case.");
                break;
            }
            case statement_types::default_:
                if (default_block) throw compile_error("Redefinition of default case.");
                default_block = static_cast<statement_default*>(s)->block;
                break;
            default:
                throw compile_error("Unexpected statement in switch definition.");
            }
        } catch (const exception&) {
            // This type already carries its line and passes unchanged. The handler must stand
            // before the general one, which would otherwise take it if it derives from
            // std::exception.
            throw;
        } catch (const std::exception& e) {
            // The plain errors thrown above have no position of their own, so the statement being
            // sorted supplies it.
            s->rethrow_positioned(e);
        }
    }
    return new statement_switch(ctx, first_line_number(lines), expr_at(lines.front(), 1), default_block,
                                std::move(table));
}

statement_base* method_case::translate(const context_ref& ctx, token_lines& lines) {
    const std::uint64_t line = first_line_number(lines);
    // The tag is read and checked before the body is translated, so a bad tag is reported ahead of
    // any error in the body.
    token_base* tag = expr_at(lines.front(), 1).begin().data();
    // Folding has made every constant expression a value; anything else is refused.
    if (!tag || tag->get_type() != token_types::value) throw_at(ctx, line, "Case Tag must be a constant value.");
    statement_list body = translate_body(ctx, lines);
    // The tag is copied, so the case holds a value separate from the one in the token.
    return new statement_case(ctx, line, qx::copy(static_cast<token_value*>(tag)->data),
                              new statement_block(ctx, line, std::move(body)));
}

statement_base* method_default::translate(const context_ref& ctx, token_lines& lines) {
    // Read once, because the default statement and the block inside it carry the same line.
    const std::uint64_t line = first_line_number(lines);
    return new statement_default(ctx, line, new statement_block(ctx, line, translate_body(ctx, lines)));
}

}  // namespace qx
