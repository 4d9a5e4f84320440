// What the compile-time pass over lines needs, shared by the translator and the
// interactive front end: a block's compile-time scope and name set, and a line
// handed to a generator hook as a list of that one line.
#pragma once
#include <memory>
#include <utility>

#include "lexer/tokens.h"

namespace qx {

class context_type;
class method_base;

// A new empty scope on the instance's active stack and a new empty name set.
void open_block_scope(const std::shared_ptr<context_type>& ctx);
// Takes both off again and hands the block's scope to the opener's postprocess.
void close_block_scope(const std::shared_ptr<context_type>& ctx, method_base* opener);

// Hands one line to a hook as a list of that line, and takes it back afterwards.
class single_line {
public:
    explicit single_line(token_line& line) : line(line) { list.push_back(std::move(line)); }
    ~single_line() {
        if (!list.empty()) line = std::move(list.front());
    }
    single_line(const single_line&) = delete;
    single_line& operator=(const single_line&) = delete;
    token_lines& lines() noexcept { return list; }

private:
    token_line& line;
    token_lines list;
};

}  // namespace qx
