// Generators of function definitions and return.
#pragma once
#include "codegen/generators/control_common.h"

namespace qx {

// One object for "function E" and one for "function E override".
class method_function final : public qx_impl::block_method<statement_types::function> {
public:
    // Checks the head and declares the parameters in the body's name set.
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_return final : public qx_impl::line_method<statement_types::return_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_return_no_value final : public qx_impl::line_method<statement_types::return_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
