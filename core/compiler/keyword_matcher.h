// What the line splitter asks of the grammar: which identifiers of a statement
// are keywords. The translator above answers it from its rules.
#pragma once
#include "lexer/tokens.h"

namespace qx {

class keyword_matcher {
public:
    virtual ~keyword_matcher() = default;
    // Turns identifiers spelled like keywords into keyword tokens wherever the
    // grammar expects that keyword; run is one statement's tokens without its endline.
    virtual void match_keywords(token_line& run) const = 0;
};

}  // namespace qx
