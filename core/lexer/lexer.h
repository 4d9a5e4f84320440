// The lexer: script text to tokens, the vocabulary tables all lexers share, and
// the literal constants met on the way.
#pragma once
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "lexer/charset.h"
#include "lexer/source_file.h"
#include "lexer/tokens.h"
#include "lexer/vocabulary.h"
#include "quenscript/any.h"
#include "quenscript/hash_map.h"

namespace qx {

class lexer_type {
public:
    using char_buff = std::deque<char>;
    using token_factory = token_base* (*)();

    // Literal-constant list: protected while compiling, constant afterwards.
    std::vector<qx_impl::any> constants;

    lexer_type() = default;
    lexer_type(const lexer_type&) = delete;
    lexer_type& operator=(const lexer_type&) = delete;

    // --- vocabulary ---------------------------------------------------------
    static const mapping<std::string, signal_types> signal_map;
    static const mapping<std::string, action_types> action_map;
    static const mapping<std::string, token_factory> reserved_map;
    static const mapping<char32_t, char32_t> escape_map;
    static const mapping<signal_types, std::int32_t> signal_level_map;
    static const flat_hash_set<signal_types> signal_left_associative;
    static const flat_hash_set<char32_t> signals;

    // Text of a signal in token dumps; empty for codes outside the table.
    static const char* signal_dump_text(signal_types s) noexcept;

    // --- lexer --------------------------------------------------------------
    // Appends the tokens of one line (no endline token).
    void process_char_buff(const char_buff& line, token_line& out, charset cs);
    // Reads a whole script: comments, commands, one endline per logical line.
    // Each line read is recorded in file, whose name positions errors; file may be null.
    void translate_into_tokens(const char_buff& text, token_line& out, charset cs, source_file* file);

    class preprocessor {
    public:
        std::uint64_t last_code_line = 1;
        std::uint64_t current_line = 1;
        bool in_comment = false;
        bool in_command = false;
        bool in_block = false;
        bool at_line_start = true;
        char_buff line_buffer;
        std::string command;
        std::string line_text;

        void process_endline(source_file* file, lexer_type& lexer, token_line& out, charset& cs);

    private:
        void run_command(const source_file* file, token_line& out, charset& cs);
    };

    // --- dump ---------------------------------------------------------------
    static void dump_expr(expr_tree::iterator node, std::ostream& os);

    // --- literal constants --------------------------------------------------
    token_value* new_value(const qx_impl::any& v);
    // Records a value as new_value does, without making a token.
    void record_constant(const qx_impl::any& v);
    void utilize_metadata();
};

}  // namespace qx
