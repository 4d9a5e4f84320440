// Structure definitions: running one records the inheritance and binds the type.
#pragma once
#include <string>

#include "statement/struct_ns/struct_builder.h"
#include "lexer/tokens.h"
#include "statement/statement.h"

namespace qx {

class statement_struct final : public statement_base {
public:
    std::string mName;
    struct_builder mBuilder;
    // Copies for the dump.
    expr_tree mParent;
    statement_list mBody;

    statement_struct(std::shared_ptr<context_type> ctx, std::uint64_t line, std::string name, expr_tree parent,
                     statement_list body);

    statement_types get_type() const noexcept override { return statement_types::struct_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
