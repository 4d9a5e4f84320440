// Try, catch and throw: scripts raise and handle qx::lang_error, nothing else.
#pragma once
#include <string>

#include "lexer/tokens.h"
#include "statement/statement.h"

namespace qx {

// Holds both parts in one statement, so the catch part is run from here and not as a statement of
// its own.
class statement_try final : public statement_base {
public:
    // Bound to the caught error in the emptied try scope, before the catch part starts. It is not
    // bound at all when the try part finishes without an error.
    std::string catch_name;
    statement_list try_part;
    // Runs outside the handler for the try part, so a lang_error raised here goes to an enclosing
    // try.
    statement_list catch_part;

    statement_try(std::shared_ptr<context_type> ctx, std::uint64_t line, std::string name, statement_list t,
                  statement_list c)
        : statement_base(std::move(ctx), line),
          catch_name(std::move(name)),
          try_part(std::move(t)),
          catch_part(std::move(c)) {}

    statement_types get_type() const noexcept override { return statement_types::try_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

// Carries the catch name to the try generator; fails when run or dumped elsewhere.
class statement_catch final : public statement_base {
public:
    std::string name;

    statement_catch(std::shared_ptr<context_type> ctx, std::uint64_t line, std::string n)
        : statement_base(std::move(ctx), line), name(std::move(n)) {}

    statement_types get_type() const noexcept override { return statement_types::catch_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

// The value must evaluate to a lang_error. Anything else, such as the number 5, raises a
// runtime_error with a fixed message instead of the value.
class statement_throw final : public statement_base {
public:
    expr_tree value;

    statement_throw(std::shared_ptr<context_type> ctx, std::uint64_t line, expr_tree v)
        : statement_base(std::move(ctx), line), value(std::move(v)) {}

    statement_types get_type() const noexcept override { return statement_types::throw_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
