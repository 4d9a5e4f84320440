// Generators of switch, case and default.
#pragma once
#include "codegen/generators/control_common.h"

namespace qx {

// Accepts only case and default statements directly in its body.
class method_switch final : public qx_impl::block_method<statement_types::switch_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

// The tag must already be a single value when translate runs; a variable there is an error.
class method_case final : public qx_impl::block_method<statement_types::case_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

// Has no tag; its block is handed to the enclosing switch.
class method_default final : public qx_impl::block_method<statement_types::default_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
