// var, link and constant definitions.
#pragma once
#include "lexer/tokens.h"
#include "statement/compiled/define.h"
#include "statement/compiled/forms.h"
#include "statement/statement.h"

namespace qx {

// A var line binds copies of its values, a link line the values themselves.
class statement_var final : public statement_base {
public:
    expr_tree tree;
    bool link;
    // Made on the first run in a compiled body.
    compiled::lazy<compiled::define> form;

    statement_var(std::shared_ptr<context_type> ctx, std::uint64_t line, const expr_tree& t, bool is_link)
        : statement_base(std::move(ctx), line), tree(t), link(is_link) {}
    statement_types get_type() const noexcept override { return statement_types::var; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

// Defined once while compiling and again, replacing that binding, when it runs.
// Reports the var kind, so namespace and struct bodies accept it.
class statement_constant final : public statement_base {
public:
    expr_tree tree;

    statement_constant(std::shared_ptr<context_type> ctx, std::uint64_t line, const expr_tree& t)
        : statement_base(std::move(ctx), line), tree(t) {}
    statement_types get_type() const noexcept override { return statement_types::var; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
