#include "statement/control/for.h"

#include <ostream>
#include <type_traits>

#include "statement/compiled/loop_steps.h"
#include "statement/compiled/pass.h"
#include "statement/control/runner.h"

namespace qx {

namespace {

// The passes the loop statement runs itself (a loop that does not fuse, or
// the rest of a fused run): a step by one or by a leaf inline, as a fused
// loop's usual pass runs it, its form on a miss; any other step, its form.
template <class Step>
void general_passes(const statement_for::forms_of& f, runtime_type& inst, bool scoped) {
    for (;;) {
        current_process->poll_event();
        if (!f.cond(inst)) return;
        if (!compiled::run_pass_inline(f.pass, inst)) return;
        if constexpr (std::is_void_v<Step>)
            f.step(inst);
        else if (!Step::run(f.step, inst)) [[unlikely]]
            f.step(inst);
        if (scoped) qx_impl::end_pass(inst.scopes);
    }
}

struct passes_pick {
    template <class Step>
    statement_for::forms_of::passes_fn of() const {
        return general_passes<Step>;
    }
    statement_for::forms_of::passes_fn other() const { return general_passes<void>; }
};

}  // namespace

statement_for::forms_of::forms_of(const statement_for& s)
    : define(s.head[0]),
      cond(s.head[1].root),
      step(s.head[2].root),
      pass(s.body, s.context.get()),
      fused(cond, step, pass, s.scoped),
      passes(compiled::by_step(step.is, passes_pick{})) {}

namespace {

// The passes, in the scope they run in.
[[gnu::always_inline]] inline void run_passes(const statement_for::forms_of& f, runtime_type& inst, bool scoped) {
    if (f.fused.run && f.fused.run(f.fused, inst) == compiled::counted::outcome::ended) return;
    f.passes(f, inst, scoped);
}

}  // namespace

void statement_for::run_impl() {
    debugger_step();
    // Here for the condition and the step; the body checks on every pass.
    qx_impl::check_stack();
    runtime_type& inst = runtime_of(context);
    qx_impl::enter_loop(inst);
    const forms_of& f = forms.get(*this);
    // The loop variable lives in a scope of its own, below the body's scope.
    qx_impl::scope_guard variables(inst.scopes);
    f.define(inst);
    if (!scoped) {
        run_passes(f, inst, false);
        return;
    }
    qx_impl::scope_guard passes(inst.scopes);
    run_passes(f, inst, true);
}
void statement_for::dump(std::ostream& os) const {
    os << "< BeginFor >\n< Iterator = ";
    qx_impl::dump_tree(head[0], os);
    os << " >\n< Condition = ";
    qx_impl::dump_tree(head[1], os);
    os << " >\n< Increment = ";
    qx_impl::dump_tree(head[2], os);
    os << " >\n< Body >\n";
    qx_impl::dump_body(body, os);
    os << "< EndFor >\n";
}

void statement_for::bindings(binding_walk& walk) const {
    walk.open_scope();
    walk.defines(head[0]);
    // Without a scope for the passes, the variables' scope binds nothing after
    // the definition: each pass reads there what the first reads.
    if (!scoped) {
        walk.reads(head[1]);
        walk.runs(body);
        walk.reads(head[2]);
        walk.close_scope();
        return;
    }
    walk.open_scope();
    walk.reads_each_pass(head[1]);
    walk.runs(body);
    walk.reads_each_pass(head[2]);
    walk.close_scope();
    walk.close_scope();
}

}  // namespace qx
