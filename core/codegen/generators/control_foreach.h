// Generators of the foreach loop: block form and one-line form.
#pragma once
#include "codegen/generators/control_common.h"

namespace qx {

class method_foreach final : public qx_impl::block_method<statement_types::foreach> {
public:
    // Checks the loop variable and declares it in the block's name set.
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_foreach_do final : public qx_impl::line_method<statement_types::foreach> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
