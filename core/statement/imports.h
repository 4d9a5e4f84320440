// Import and using lines. The generators do the work while the program compiles,
// so later lines see the names; these statements bind the same values again when
// the program runs.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "lexer/tokens.h"
#include "quenscript/any.h"
#include "statement/statement.h"

namespace qx {

// Binds each name to its namespace (or, for an alias, the value found), replacing
// what the innermost scope held under that name. Never stops in the debugger.
class statement_import final : public statement_base {
public:
    std::vector<std::pair<std::string, qx_impl::any>> names;

    statement_import(std::shared_ptr<context_type> ctx, std::uint64_t line,
                     std::vector<std::pair<std::string, qx_impl::any>> n)
        : statement_base(std::move(ctx), line), names(std::move(n)) {}

    statement_types get_type() const noexcept override { return statement_types::import_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;

protected:
    void release() noexcept override { names.clear(); }
};

// Binds every member of the namespace the expression names; with override (the
// target was folded, so its members were bound at compile time already) a member
// replaces an existing binding.
class statement_involve final : public statement_base {
public:
    bool override_;
    expr_tree tree;

    statement_involve(std::shared_ptr<context_type> ctx, std::uint64_t line, bool o, const expr_tree& t)
        : statement_base(std::move(ctx), line), override_(o), tree(t) {}

    statement_types get_type() const noexcept override { return statement_types::involve; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
