// Expression lines and the two loop signals.
#pragma once
#include "lexer/tokens.h"
#include "statement/compiled/forms.h"
#include "statement/statement.h"

namespace qx {

// A line evaluated for its effects; the interactive front end prints its value.
class statement_expression final : public statement_base {
public:
    expr_tree tree;
    // The line compiled, on its first run.
    compiled::lazy<compiled::line> form;

    statement_expression(std::shared_ptr<context_type> ctx, std::uint64_t line, const expr_tree& t)
        : statement_base(std::move(ctx), line), tree(t) {}
    statement_types get_type() const noexcept override { return statement_types::expression; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void repl_run_impl() override;
    void dump(std::ostream& os) const override;
};

// Sets the instance's break flag; the nearest enclosing loop consumes it.
class statement_break final : public statement_base {
public:
    using statement_base::statement_base;
    statement_types get_type() const noexcept override { return statement_types::break_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

// Sets the instance's continue flag.
class statement_continue final : public statement_base {
public:
    using statement_base::statement_base;
    statement_types get_type() const noexcept override { return statement_types::continue_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
