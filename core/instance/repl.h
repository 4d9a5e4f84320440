// The interactive front end: source lines one at a time, each finished statement
// run at once against one context, expression lines printing their value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "lexer/charset.h"
#include "lexer/tokens.h"
#include "quenscript/errors.h"

namespace qx {

class context_type;
class method_base;

class repl {
public:
    // The lines of the open blocks, for the outermost block's translation.
    std::deque<std::deque<token_base*>> pending_lines;
    // The generators of the open blocks, innermost last.
    std::vector<method_base*> block_stack;
    charset encoding = charset::utf8;
    // Lines received so far; positions the front end's own errors.
    std::uint64_t line_num = 0;
    // Between "@begin" and "@end": lines are joined, not run.
    bool multi_line = false;
    std::string multi_line_buffer;
    // The current at-sign command, white space removed.
    std::string command;
    std::shared_ptr<context_type> context;
    // Statements run through repl_run_impl (expression lines print), else run_impl.
    bool echo = true;

    // Names the context's file "<REPL_ENV>", keeps constant expression lines as
    // statements, and adds the built-in "quit".
    explicit repl(std::shared_ptr<context_type> context);

    // One raw line: blank, comment, at-sign command or source.
    void exec(const std::string& line);
    // Lexes one text as source and interprets its token lines in order.
    void run(const std::string& code);
    // One token line through the translator's first-pass walk; a finished
    // statement runs at once.
    void interpret(const std::string& code, std::deque<token_base*>& line);
    // Discards the partial state after an error: open blocks (with the scopes and
    // name sets they opened), pending lines and the multi-line text.
    void reset_status();

private:
    void run_command();
    void open_block(method_base* generator);
    // Closes the innermost block's compile-time scope; returns its generator.
    method_base* close_block();
    void finish_line() const;
    // After an error of the line code: the partial state goes, and the error leaves
    // as the front end reports it. Call it from the handler that caught the error.
    [[noreturn]] void fail(const std::string& code, const lang_error* script_error, const std::exception* error);

    // Depths of the scope stack and of the compile-time name sets before the
    // outermost open block opened.
    std::size_t scopes_before_blocks = 0;
    std::size_t name_sets_before_blocks = 0;
};

}  // namespace qx
