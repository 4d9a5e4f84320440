// While, endless loop, and loop ... until.
#pragma once
#include "lexer/tokens.h"
#include "statement/compiled/body.h"
#include "statement/compiled/counted.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/scopes.h"
#include "statement/statement.h"

namespace qx {

// The general loop tests the condition ahead of the pass, so a first false result means the body
// does not run at all. The fused form, when there is one, goes first, and the general loop takes
// over unless it reports the loop ended.
class statement_while final : public statement_base {
public:
    expr_tree condition;
    statement_list body;
    // Condition, body and the fused loop, made together on the first run.
    struct forms_of {
        compiled::test cond;
        compiled::body pass;
        // Built from cond and pass, so it must stay declared after them: members are initialized
        // in declaration order. Its run may be null, and then the general loop does all the
        // passes.
        compiled::counted fused;
        explicit forms_of(const statement_while& s);
    };
    compiled::lazy<forms_of> forms;
    // The passes run in a scope of their own (compiled/scopes.h).
    bool scoped;

    // scoped is computed from the body and condition members, not from the moved-from parameters,
    // so both must stay declared before it.
    statement_while(std::shared_ptr<context_type> ctx, std::uint64_t line, expr_tree cond, statement_list b)
        : statement_base(std::move(ctx), line),
          condition(std::move(cond)),
          body(std::move(b)),
          scoped(compiled::needs_scope(body, {&condition})) {
        compiled::mark_scopeless(scoped, {&body});
    }

    statement_types get_type() const noexcept override { return statement_types::while_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

// Has no test of its own: passes follow one another until a break, a return or an exception ends
// them.
class statement_loop final : public statement_base {
public:
    statement_list body;
    // The body, made on the first run.
    struct forms_of {
        compiled::body pass;
        explicit forms_of(const statement_loop& s);
    };
    compiled::lazy<forms_of> forms;
    bool scoped;

    statement_loop(std::shared_ptr<context_type> ctx, std::uint64_t line, statement_list b)
        : statement_base(std::move(ctx), line), body(std::move(b)), scoped(compiled::needs_scope(body)) {
        compiled::mark_scopeless(scoped, {&body});
    }

    statement_types get_type() const noexcept override { return statement_types::loop; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

// The condition is tested after the pass and ends the loop when true, so the body is entered at
// least once. A continue still reaches the test, while a break or return skips it.
class statement_loop_until final : public statement_base {
public:
    expr_tree condition;
    statement_list body;
    // Condition and body, made together on the first run.
    struct forms_of {
        compiled::test cond;
        compiled::body pass;
        explicit forms_of(const statement_loop_until& s);
    };
    compiled::lazy<forms_of> forms;
    bool scoped;

    statement_loop_until(std::shared_ptr<context_type> ctx, std::uint64_t line, expr_tree cond, statement_list b)
        : statement_base(std::move(ctx), line),
          condition(std::move(cond)),
          body(std::move(b)),
          scoped(compiled::needs_scope(body, {&condition})) {
        compiled::mark_scopeless(scoped, {&body});
    }

    // The same kind as the endless loop, so the kind alone does not tell the two classes apart.
    statement_types get_type() const noexcept override { return statement_types::loop; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
