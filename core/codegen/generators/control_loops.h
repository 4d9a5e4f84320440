// Generators of while, loop and until.
#pragma once
#include "codegen/generators/control_common.h"

namespace qx {

class method_while final : public qx_impl::block_method<statement_types::while_> {
public:
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_loop final : public qx_impl::block_method<statement_types::loop> {
public:
    // The block closed by end: an endless loop.
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
    // The block closed by until with this condition.
    statement_base* translate(const context_ref& ctx, token_lines& lines, const expr_tree& condition);
};

class method_until final : public method_end {
public:
    statement_base* translate_end(method_base* opener, const context_ref& ctx, token_lines& lines,
                                  token_line& end_line) override;
};

}  // namespace qx
