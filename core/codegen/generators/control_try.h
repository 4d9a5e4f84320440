// Generators of try, catch and throw.
#pragma once
#include "codegen/generators/control_common.h"

namespace qx {

// Opens a block, so translate receives the opening line together with the body lines that follow
// it.
class method_try final : public qx_impl::block_method<statement_types::try_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

// A line generator like throw, so it opens no block of its own.
class method_catch final : public qx_impl::line_method<statement_types::catch_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_throw final : public qx_impl::line_method<statement_types::throw_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
