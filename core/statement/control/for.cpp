#include "statement/control/for.h"

#include <ostream>

#include "statement/control/runner.h"

namespace qx {

void statement_for::run_impl() {
    debugger_step();
    // Here for the condition and the step; the body checks on every pass.
    qx_impl::check_stack();
    runtime_type& inst = runtime_of(context);
    qx_impl::enter_loop(inst);
    // The loop variable lives in a scope of its own, below the body's scope.
    qx_impl::scope_guard variables(inst.scopes);
    inst.parse_define_var(head[0].begin(), false, false);
    qx_impl::optional_scope passes(inst.scopes, scoped);
    const compiled::test& cond = test.get(head[1].root);
    const compiled::line& next = step.get(head[2].root);
    const compiled::body& b = pass.get(body, context.get());
    const compiled::counted& f = fused.get(cond, next, b, scoped);
    if (f.run && f.run(f, inst) == compiled::counted::outcome::ended) return;
    for (;;) {
        current_process->poll_event();
        if (!cond(inst)) return;
        if (!b.run_pass(inst)) return;
        next(inst);
        if (scoped) qx_impl::end_pass(inst.scopes);
    }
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
