// Generators of var, link and constant lines.
#pragma once
#include "codegen/method.h"

namespace qx {

class method_var : public method_base {
public:
    method_types get_type() const noexcept override { return method_types::single; }
    statement_types get_target_type() const noexcept override { return statement_types::var; }
    // The shape check; the names exist only once the statement runs.
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_link final : public method_var {
public:
    statement_types get_target_type() const noexcept override { return statement_types::link; }
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_constant final : public method_base {
public:
    method_types get_type() const noexcept override { return method_types::single; }
    statement_types get_target_type() const noexcept override { return statement_types::constant; }
    // Checks and defines at once, so later lines compile against the value.
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
