// Generators of the for loop: block form and one-line form.
#pragma once
#include "codegen/generators/control_common.h"

namespace qx {

class method_for final : public qx_impl::block_method<statement_types::for_> {
public:
    // Checks the head and declares the loop variable in the block's name set.
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_for_do final : public qx_impl::line_method<statement_types::for_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
