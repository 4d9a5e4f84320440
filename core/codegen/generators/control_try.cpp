/*
 * Builds try, catch and throw statements. A catch line does not open a list of its own: it is
 * translated to a marker inside the try body, carrying the name for the caught error, and the try
 * generator splits the flat body there.
 */
#include "codegen/generators/control_try.h"

#include "statement/control/try.h"

namespace qx {

using namespace qx_impl;

statement_base* method_try::translate(const context_ref& ctx, token_lines& lines) {
    statement_list body = translate_body(ctx, lines);
    std::string name;
    bool seen = false;
    statement_list try_part;
    statement_list catch_part;
    // A body of s1, catch e, s2 gives s1 to the try part and s2 to the catch part, with the name
    // e. Either part may be empty.
    for (statement_base* s : body) {
        if (s->get_type() == statement_types::catch_) {
            // A second catch line renames; what follows the first belongs to the catch part.
            name = static_cast<statement_catch*>(s)->name;
            seen = true;
        } else {
            (seen ? catch_part : try_part).push_back(s);
        }
    }
    // Checked by the flag and not by the catch part, which is also empty when the catch is the
    // last line.
    if (!seen) throw compile_error("Wrong grammar for try statement, expect catch statement.");
    return new statement_try(ctx, first_line_number(lines), std::move(name), std::move(try_part),
                             std::move(catch_part));
}

statement_base* method_catch::translate(const context_ref& ctx, token_lines& lines) {
    const std::string* name = root_name(expr_at(lines.front(), 1));
    // The root must be an identifier, so a value or a compound expression after catch is refused.
    if (!name) throw compile_error("Wrong grammar for catch statement, expect <id>");
    return new statement_catch(ctx, first_line_number(lines), *name);
}

statement_base* method_throw::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_throw(ctx, first_line_number(lines), expr_at(lines.front(), 1));
}

}  // namespace qx
