// The loop over the elements of a string, list, array, hash set, hash map or range.
#pragma once
#include <string>

#include "lexer/tokens.h"
#include "statement/compiled/body.h"
#include "statement/compiled/forms.h"
#include "statement/statement.h"

namespace qx {

class statement_foreach final : public statement_base {
public:
    std::string name;
    expr_tree container;
    statement_list body;
    compiled::lazy<compiled::body> pass;

    statement_foreach(std::shared_ptr<context_type> ctx, std::uint64_t line, std::string n, expr_tree c,
                      statement_list b)
        : statement_base(std::move(ctx), line), name(std::move(n)), container(std::move(c)), body(std::move(b)) {}

    statement_types get_type() const noexcept override { return statement_types::foreach; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
