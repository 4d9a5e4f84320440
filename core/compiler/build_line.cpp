#include "compiler/compiler.h"

namespace qx {

void compiler_type::build_line(const char_buff& text, token_lines& lines, std::uint64_t line_num, charset cs) {
    token_line tokens;
    process_char_buff(text, tokens, cs);
    tokens.push_back(new token_endline(line_num));
    // Only the lines made here are reduced, should a caller pass a non-empty list.
    const std::size_t first = lines.size();
    process_token_buff(tokens, lines);
    for (std::size_t i = first; i < lines.size(); ++i) {
        token_line& line = lines[i];
        process_brackets(line);
        kill_brackets(line, line.back()->get_line_num());
        kill_expr(line);
    }
}

}  // namespace qx
