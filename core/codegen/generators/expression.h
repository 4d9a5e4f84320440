// Generators of expression lines and of break and continue.
#pragma once
#include "codegen/method.h"

namespace qx {

class method_expression final : public method_base {
public:
    method_types get_type() const noexcept override { return method_types::single; }
    statement_types get_target_type() const noexcept override { return statement_types::expression; }
    // Null for a line that folded to one value while the compiler drops such lines.
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_break final : public method_base {
public:
    method_types get_type() const noexcept override { return method_types::single; }
    statement_types get_target_type() const noexcept override { return statement_types::break_; }
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_continue final : public method_base {
public:
    method_types get_type() const noexcept override { return method_types::single; }
    statement_types get_target_type() const noexcept override { return statement_types::continue_; }
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
