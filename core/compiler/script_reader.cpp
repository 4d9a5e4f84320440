// A context's whole script to tokens: the lexer records the lines in the context,
// whose file name positions the errors.
#include "compiler/compiler.h"
#include "instance/context.h"

namespace qx {

void compiler_type::translate_into_tokens(const char_buff& text, token_line& out, charset cs) {
    lexer_type::translate_into_tokens(text, out, cs, context.get());
}

}  // namespace qx
