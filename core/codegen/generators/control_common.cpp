/*
 * Helpers through which the generators read a matched line and reach the compiler, translator and
 * scopes behind a context. Tokens and trees are checked before they are cast, so a line of
 * unexpected shape ends in an internal error instead of a bad pointer access.
 */
#include "codegen/generators/control_common.h"

#include "compiler/compiler.h"
#include "codegen/translator.h"
#include "runtime/context.h"
#include "runtime/runtime.h"

namespace qx_impl {

using namespace qx;

std::uint64_t first_line_number(const token_lines& lines) {
    // Gives 0 when there is no first line or it holds no token.
    if (lines.empty() || lines.front().empty()) return 0;
    return lines.front().back()->get_line_num();
}

const expr_tree& expr_at(const token_line& line, std::size_t pos) {
    // Position, null and type are tested in this order, because each test relies on the one before
    // it and the cast below relies on all three.
    if (pos >= line.size() || !line[pos] || line[pos]->get_type() != token_types::expr)
        throw internal_error("Null pointer accessed.");
    return static_cast<const token_expr*>(line[pos])->tree;
}

token_base* root_of(const expr_tree& tree) {
    token_base* t = tree.begin().data();
    if (!t) throw internal_error("Null pointer accessed.");
    return t;
}

// The pointer refers to the string inside the token, so it is valid only as long as that token
// lives.
const std::string* root_name(const expr_tree& tree) {
    token_base* t = root_of(tree);
    return t->get_type() == token_types::id ? &static_cast<token_id*>(t)->id.name : nullptr;
}

statement_list translate_body(const context_ref& ctx, token_lines& lines) {
    if (!ctx || !ctx->compiler) throw internal_error("Null pointer accessed.");
    compiler_type& compiler = *ctx->compiler;
    statement_list body;
    // The compiler's own context is preferred and the given one is used only when the compiler has
    // none; the translator is then taken from, and run with, that same context.
    const context_ref& home = compiler.context ? compiler.context : ctx;
    if (!home->translator) throw internal_error("Null pointer accessed.");
    home->translator->translate_body(home, lines, body);
    return body;
}

domain_manager& scopes_of(const context_ref& ctx) { return runtime_of(ctx).scopes; }

void throw_at(const context_ref& ctx, std::uint64_t line, const std::string& message) {
    throw exception(line, file_name_of(ctx.get()), source_line_of(ctx.get(), line), message);
}

}  // namespace qx_impl
