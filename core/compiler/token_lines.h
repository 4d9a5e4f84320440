// Cuts a token sequence into token lines, one per statement, while the grammar
// matcher marks each statement's keywords.
#pragma once
#include <memory>

#include "compiler/translator.h"
#include "lexer/tokens.h"

namespace qx {

class context_type;

// Every semicolon becomes an endline token; each run of statement tokens between
// keyword or endline tokens goes through the matcher; the rewritten sequence is left
// in tokens and its non-empty statements are appended to lines.
void cut_token_lines(const translator_type& translator, const std::shared_ptr<context_type>& ctx,
                     token_line& tokens, token_lines& lines);

}  // namespace qx
