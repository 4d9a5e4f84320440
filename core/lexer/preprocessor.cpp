// End of a physical line: preprocessor commands, line numbers, source lines and
// positioned errors.
#include <algorithm>
#include <string_view>

#include "lexer/lexer.h"

namespace qx {

namespace {

// Compared as text, byte by byte, never as a number.
constexpr std::string_view language_standard = "251001";

// Byte-wise over the shorter length; on a tie the longer text is greater.
bool newer_than_standard(std::string_view wanted) {
    // The first differing byte decides: 26 is newer than 251001, because 6 beats 5 in second
    // place. 2510010 ties over six bytes and wins by length.
    const std::size_t n = std::min(wanted.size(), language_standard.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(wanted[i]);
        const auto b = static_cast<unsigned char>(language_standard[i]);
        if (a != b) return a > b;
    }
    return wanted.size() > language_standard.size();
}

}  // namespace

// The reader has already dropped the blanks, so "@charset : gbk" arrives as charset:gbk. A begin
// inside a block, or an end outside one, matches neither test below and ends as a grammar error.
void lexer_type::preprocessor::run_command(const source_file* file, token_line& out, charset& cs) {
    if (command == "begin" && !in_block) {
        in_block = true;
        return;
    }
    if (command == "end" && in_block) {
        // Lines inside a block add no endline of their own; this one closes them all as a single
        // logical line, numbered by the last line that held code.
        out.push_back(new token_endline(last_code_line));
        in_block = false;
        return;
    }
    const std::size_t colon = command.find(':');
    const std::string name = command.substr(0, colon);
    const std::string arg = colon == std::string::npos ? std::string() : command.substr(colon + 1);
    // Throws before process_endline advances current_line, so the error names the command's own
    // line.
    auto fail = [&](std::string code, std::string message) {
        throw exception(current_line, file_name_of(file), std::move(code), std::move(message));
    };
    if (name == "charset") {
        // cs is the reader's own variable, so the new encoding applies from the next line on.
        if (arg == "ascii")
            cs = charset::ascii;
        else if (arg == "utf8")
            cs = charset::utf8;
        else if (arg == "gbk")
            cs = charset::gbk;
        else
            fail("@" + name + ": " + arg, "Unavailable encoding.");
    } else if (name == "require") {
        if (!arg.empty() && newer_than_standard(arg))
            fail("@" + name + ": " + arg, "Newer Language Standard required: " + arg + ", now on " +
                                              std::string(language_standard));
    } else {
        fail(arg.empty() ? "@" + name : "@" + name + ": " + arg, "Wrong grammar for preprocessor command.");
    }
}

// Each normal way out advances current_line by one and, given a file, adds one source line. That
// keeps line n at entry n - 1.
void lexer_type::preprocessor::process_endline(source_file* file, lexer_type& lexer, token_line& out,
                                               charset& cs) {
    // Comments, commands and blank lines are recorded as empty text, only to keep the numbering in
    // step.
    auto blank_line = [&] {
        if (file) file->source_lines.emplace_back();
        ++current_line;
        at_line_start = true;
    };
    if (in_comment) {
        in_comment = false;
        blank_line();
        return;
    }
    if (in_command) {
        in_command = false;
        try {
            run_command(file, out, cs);
        } catch (...) {
            // Cleared on failure too, so old text cannot run into a later command.
            command.clear();
            throw;
        }
        command.clear();
        blank_line();
        return;
    }
    // Also reached by the reader's final call when the script ends in a newline.
    if (line_buffer.empty()) {
        blank_line();
        return;
    }

    try {
        lexer.process_char_buff(line_buffer, out, cs);
    } catch (const std::exception& e) {
        // The line is not in the file's source lines yet.
        rethrow_positioned(e, current_line, file_name_of(file), line_text);
    }
    // Stamp back to the nearest endline: inside a block this renumbers the block's
    // earlier lines too, so the whole block carries its last line's number.
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if ((*it)->get_type() == token_types::endline) break;
        (*it)->line_num = current_line;
    }
    // Without an endline, the next line of a block continues this one.
    if (!in_block) out.push_back(new token_endline(current_line));
    if (file) file->source_lines.push_back(line_text);
    // Moves only for code lines, so comments before @end do not shift the block's number.
    last_code_line = current_line;
    ++current_line;
    line_buffer.clear();
    line_text.clear();
    at_line_start = true;
}

}  // namespace qx
