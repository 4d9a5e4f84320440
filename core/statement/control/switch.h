// Switch with its case table, and the case and default markers.
#pragma once
#include "lexer/tokens.h"
#include "quenscript/value.h"
#include "statement/control/block.h"
#include "statement/statement.h"

namespace qx {

// Selects one block by the value of the condition; no fall-through, no scope of its own.
class statement_switch final : public statement_base {
public:
    using case_table = flat_hash_map<any, statement_block*, qx_impl::any_hasher, qx_impl::any_equal>;

    expr_tree condition;
    statement_block* default_block;
    case_table cases;

    statement_switch(std::shared_ptr<context_type> ctx, std::uint64_t line, expr_tree cond,
                     statement_block* default_, case_table table)
        : statement_base(std::move(ctx), line),
          condition(std::move(cond)),
          default_block(default_),
          cases(std::move(table)) {}

    statement_types get_type() const noexcept override { return statement_types::switch_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;

protected:
    void release() noexcept override { cases.clear(); }
};

// Carries a case block to the switch generator; fails when run or dumped elsewhere.
class statement_case final : public statement_base {
public:
    any tag;
    statement_block* block;

    statement_case(std::shared_ptr<context_type> ctx, std::uint64_t line, any t, statement_block* b)
        : statement_base(std::move(ctx), line), tag(std::move(t)), block(b) {}

    statement_types get_type() const noexcept override { return statement_types::case_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;

protected:
    void release() noexcept override { tag.recycle(); }
};

class statement_default final : public statement_base {
public:
    statement_block* block;

    statement_default(std::shared_ptr<context_type> ctx, std::uint64_t line, statement_block* b)
        : statement_base(std::move(ctx), line), block(b) {}

    statement_types get_type() const noexcept override { return statement_types::default_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
