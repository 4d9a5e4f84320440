// The line reader: splits a script into physical lines, drops leading blanks,
// comment lines and command lines, and lexes the rest line by line.
#include "lexer/lexer.h"

namespace qx {

void lexer_type::translate_into_tokens(const char_buff& text, token_line& out, charset cs, source_file* file) {
    preprocessor pp;
    for (char b : text) {
        if (b == '\n') {
            pp.process_endline(file, *this, out, cs);
        } else if (pp.in_comment) {
            // ignored
        } else if (pp.in_command) {
            if (!is_byte_blank(b)) pp.command.push_back(b);
        } else if (pp.at_line_start) {
            if (is_byte_blank(b)) continue;
            if (b == '#') {
                pp.in_comment = true;
            } else if (b == '@') {
                pp.in_command = true;
            } else {
                pp.at_line_start = false;
                pp.line_buffer.push_back(b);
                pp.line_text.push_back(b);
            }
        } else {
            pp.line_buffer.push_back(b);
            pp.line_text.push_back(b);
        }
    }
    pp.process_endline(file, *this, out, cs);
    if (pp.in_block) throw compile_error("Lack of the @end command.");
}

}  // namespace qx
