// Blocks and conditionals: block, if, if with else, and the else marker.
#pragma once
#include "lexer/tokens.h"
#include "statement/compiled/body.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/scopes.h"
#include "statement/statement.h"

namespace qx {

// Runs its body in a scope of its own.
class statement_block final : public statement_base {
public:
    statement_list body;

    statement_block(std::shared_ptr<context_type> ctx, std::uint64_t line, statement_list b)
        : statement_base(std::move(ctx), line), body(std::move(b)) {}

    statement_types get_type() const noexcept override { return statement_types::block; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

class statement_if final : public statement_base {
public:
    expr_tree condition;
    statement_list body;
    compiled::lazy<compiled::test> test;
    compiled::lazy<compiled::body> then_body;
    // The body runs in a scope of its own (compiled/scopes.h).
    bool scoped;

    statement_if(std::shared_ptr<context_type> ctx, std::uint64_t line, expr_tree cond, statement_list b)
        : statement_base(std::move(ctx), line),
          condition(std::move(cond)),
          body(std::move(b)),
          scoped(compiled::needs_scope(body)) {
        compiled::mark_scopeless(scoped, {&body});
    }

    statement_types get_type() const noexcept override { return statement_types::if_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
    // run_impl after its step hook, in inst (the context's runtime).
    void run_in(runtime_type& inst);
};

class statement_ifelse final : public statement_base {
public:
    expr_tree condition;
    statement_list then_part;
    statement_list else_part;
    compiled::lazy<compiled::test> test;
    compiled::lazy<compiled::body> then_body, else_body;
    // The part that runs does so in a scope of its own (compiled/scopes.h).
    bool scoped;

    statement_ifelse(std::shared_ptr<context_type> ctx, std::uint64_t line, expr_tree cond, statement_list t,
                     statement_list e)
        : statement_base(std::move(ctx), line),
          condition(std::move(cond)),
          then_part(std::move(t)),
          else_part(std::move(e)),
          scoped(compiled::needs_scope(then_part) || compiled::needs_scope(else_part)) {
        compiled::mark_scopeless(scoped, {&then_part, &else_part});
    }

    statement_types get_type() const noexcept override { return statement_types::if_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

// Carries an else line to the if generator; fails when run or dumped elsewhere.
class statement_else final : public statement_base {
public:
    using statement_base::statement_base;
    statement_types get_type() const noexcept override { return statement_types::else_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
