// Generators of structure and namespace definitions.
#pragma once
#include "codegen/generators/control_common.h"

namespace qx {

// One object for "struct E" and one for "struct E extends E".
class method_struct final : public qx_impl::block_method<statement_types::struct_> {
public:
    // Marks the body's name set as a struct's (member deduction) and reserves "parent".
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

class method_namespace final : public qx_impl::block_method<statement_types::name_space> {
public:
    // Binds the marker that names the namespace in the body's compile-time scope.
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    // Makes the compile-time namespace from the body's scope, for the lines after it.
    void postprocess(const context_ref& ctx, domain_type& scope) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
