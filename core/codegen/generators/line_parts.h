// What single-line generators read of their line.
#pragma once
#include <cstddef>

#include "lexer/tokens.h"
#include "quenscript/errors.h"

namespace qx {

// The line a single-line generator receives.
inline const token_line& single_line_of(const token_lines& lines) {
    if (lines.empty() || lines.front().empty()) throw internal_error("Null pointer accessed.");
    return lines.front();
}

// The statement's line number: that of the last token of its first line.
inline std::uint64_t line_number_of(const token_lines& lines) {
    return single_line_of(lines).back()->get_line_num();
}

// The expression tree at position i of the line.
inline expr_tree& expression_at(const token_lines& lines, std::size_t i) {
    const token_line& line = single_line_of(lines);
    if (i >= line.size() || line[i]->get_type() != token_types::expr) throw internal_error("Null pointer accessed.");
    return static_cast<token_expr*>(line[i])->tree;
}

}  // namespace qx
