// Single-expression entry point: text to one normalised, optimized tree.
// No keyword is recognised and no endline is added: the text is one expression.
#include "compiler/compiler.h"

namespace qx {

void compiler_type::build_expr(const char_buff& text, expr_tree& tree, charset cs) {
    token_line tokens;
    process_char_buff(text, tokens, cs);
    process_brackets(tokens);
    kill_brackets(tokens, 1);
    gen_tree(tree, tokens);
}

}  // namespace qx
