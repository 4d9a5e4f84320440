// The counting loop: definition, condition and step, with a body.
#pragma once
#include <array>

#include "lexer/tokens.h"
#include "statement/compiled/body.h"
#include "statement/compiled/counted.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/loop_head.h"
#include "statement/compiled/scopes.h"
#include "statement/statement.h"

namespace qx {

class statement_for final : public statement_base {
public:
    // Definition, condition, step.
    std::array<expr_tree, 3> head;
    statement_list body;
    // Definition, condition, step, body and the fused loop, made together on
    // the first run: one test on every later run.
    struct forms_of {
        compiled::loop_head define;
        compiled::test cond;
        compiled::line step;
        compiled::body pass;
        compiled::counted fused;
        // The passes the statement runs itself, for the step's shape
        // (for.cpp); scoped: the passes have a scope.
        using passes_fn = void (*)(const forms_of& f, runtime_type& inst, bool scoped);
        passes_fn passes;
        explicit forms_of(const statement_for& s);
    };
    compiled::lazy<forms_of> forms;
    // The passes run in a scope of their own, above the loop variable's
    // (compiled/scopes.h).
    bool scoped;

    statement_for(std::shared_ptr<context_type> ctx, std::uint64_t line, std::array<expr_tree, 3> h,
                  statement_list b)
        : statement_base(std::move(ctx), line),
          head(std::move(h)),
          body(std::move(b)),
          scoped(compiled::needs_scope(body, {&head[1], &head[2]})) {
        compiled::mark_scopeless(scoped, {&body});
    }

    statement_types get_type() const noexcept override { return statement_types::for_; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
