// Cuts a token sequence into token lines, one per statement, while the grammar
// matcher marks each statement's keywords.
#pragma once
#include "compiler/keyword_matcher.h"
#include "lexer/tokens.h"

namespace qx {

// Every semicolon becomes an endline token; each run of statement tokens between
// keyword or endline tokens goes through the matcher; the rewritten sequence is left
// in tokens and its non-empty statements are appended to lines. Without a matcher
// (no grammar yet) no identifier becomes a keyword.
void cut_token_lines(const keyword_matcher* keywords, token_line& tokens, token_lines& lines);

}  // namespace qx
