// What the block generators share: reading the parts of a matched line and
// translating a block's body.
#pragma once
#include <cstdint>
#include <string>

#include "codegen/method.h"
#include "lexer/tokens.h"

namespace qx {
class domain_manager;
class runtime_type;
}  // namespace qx

namespace qx_impl {

// A statement's line: the number carried by the last token of its first line.
std::uint64_t first_line_number(const qx::token_lines& lines);

// The tree of the expression token at position pos of a line.
const qx::expr_tree& expr_at(const qx::token_line& line, std::size_t pos);

// The token at the root of a tree: "E000E" without a root node, "Null pointer
// accessed." for a root that holds no token.
qx::token_base* root_of(const qx::expr_tree& tree);

// The identifier named by the root of a tree, or nullptr when the root is not one.
const std::string* root_name(const qx::expr_tree& tree);

// Translates the lines after the first (a block's body) in nested mode. The body
// lines are taken out of lines, and the first line moves to a new place in it:
// read what is needed of it before, or through lines.front() afterwards.
qx::statement_list translate_body(const qx::context_ref& ctx, qx::token_lines& lines);

qx::domain_manager& scopes_of(const qx::context_ref& ctx);

// An error positioned at a line of the context, made directly (no "Compile Error: ").
[[noreturn]] void throw_at(const qx::context_ref& ctx, std::uint64_t line, const std::string& message);

// A generator that opens a block and makes statements of a kind.
template <qx::statement_types Target>
class block_method : public qx::method_base {
public:
    qx::method_types get_type() const noexcept override { return qx::method_types::block; }
    qx::statement_types get_target_type() const noexcept override { return Target; }
};

template <qx::statement_types Target>
class line_method : public qx::method_base {
public:
    qx::method_types get_type() const noexcept override { return qx::method_types::single; }
    qx::statement_types get_target_type() const noexcept override { return Target; }
};

}  // namespace qx_impl
