// Generators of block, if and else.
#pragma once
#include <string_view>

#include "codegen/generators/control_common.h"

namespace qx {

class method_block final : public qx_impl::block_method<statement_types::block> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_if final : public qx_impl::block_method<statement_types::if_> {
public:
    // Marks the if block's compile-time name set, so that an else line knows it stands in one.
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_else final : public qx_impl::line_method<statement_types::else_> {
public:
    // Inside an if block: starts the else part with an empty compile-time scope.
    // Anywhere else: refused, instead of emptying whatever scope is open there.
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

// Declared in the compile-time name set of every if block.
inline constexpr std::string_view if_marker = "__PRAGMA_QX_IF_DEFINITION__";

}  // namespace qx
