#include "statement/control/loops.h"

#include <ostream>
#include <type_traits>

#include "statement/compiled/pass.h"
#include "statement/control/runner.h"

namespace qx {

statement_while::forms_of::forms_of(const statement_while& s)
    : cond(s.condition.root), pass(s.body, s.context.get()), fused(cond, pass, s.scoped) {}

statement_loop::forms_of::forms_of(const statement_loop& s) : pass(s.body, s.context.get()) {}

statement_loop_until::forms_of::forms_of(const statement_loop_until& s)
    : cond(s.condition.root), pass(s.body, s.context.get()) {}

namespace {

// What the three loops below do before their first pass, then passes(inst, f)
// with f the loop's forms: the step hook (what debugger_step() gives), the
// stack checked here for the condition (the body checks on every pass), stale
// flags dropped, and the passes' scope, when they have one, pushed for the
// run. Scoped is the loop's own, known once: a loop without a scope keeps
// nothing for one.
template <class Loop, class Passes>
[[gnu::always_inline]] inline void run_loop(Loop& loop, const Passes& passes) {
    step_hook(&loop);
    qx_impl::check_stack();
    runtime_type& inst = runtime_of(loop.context);
    qx_impl::enter_loop(inst);
    const auto& f = loop.forms.get(loop);
    if (!loop.scoped) {
        passes(inst, f, std::false_type{});
        return;
    }
    qx_impl::scope_guard scope(inst.scopes);
    passes(inst, f, std::true_type{});
}

}  // namespace

void statement_while::run_impl() {
    run_loop(*this, [](runtime_type& inst, const forms_of& f, auto scoped) {
        if (f.fused.run && f.fused.run(f.fused, inst) == compiled::counted::outcome::ended) return;
        while (f.cond(inst)) {
            current_process->poll_event();
            if (!compiled::run_pass_inline(f.pass, inst)) return;
            if (scoped) qx_impl::end_pass(inst.scopes);
        }
    });
}

void statement_while::dump(std::ostream& os) const {
    os << "< BeginWhile: Condition = ";
    qx_impl::dump_tree(condition, os);
    os << " >\n";
    qx_impl::dump_body(body, os);
    os << "< EndWhile >\n";
}

void statement_loop::run_impl() {
    run_loop(*this, [](runtime_type& inst, const forms_of& f, auto scoped) {
        for (;;) {
            current_process->poll_event();
            if (!compiled::run_pass_inline(f.pass, inst)) return;
            if (scoped) qx_impl::end_pass(inst.scopes);
        }
    });
}

void statement_loop::dump(std::ostream& os) const {
    os << "< BeginLoop >\n";
    qx_impl::dump_body(body, os);
    os << "< EndLoop >\n";
}

void statement_loop_until::run_impl() {
    run_loop(*this, [](runtime_type& inst, const forms_of& f, auto scoped) {
        do {
            current_process->poll_event();
            if (!compiled::run_pass_inline(f.pass, inst)) return;
            if (scoped) qx_impl::end_pass(inst.scopes);
        } while (!f.cond(inst));
    });
}

void statement_loop_until::dump(std::ostream& os) const {
    os << "< BeginLoop >\n";
    qx_impl::dump_body(body, os);
    os << "< Until: Condition = ";
    qx_impl::dump_tree(condition, os);
    os << " >\n< EndLoop >\n";
}

// The condition is read inside the loop's scope, which keeps its names from pass to pass.
// Without a scope of its own nothing binds on the way: each pass reads what the first reads.
void statement_while::bindings(binding_walk& walk) const {
    if (!scoped) {
        walk.reads(condition);
        walk.runs(body);
        return;
    }
    walk.open_scope();
    walk.reads_each_pass(condition);
    walk.runs(body);
    walk.close_scope();
}

void statement_loop::bindings(binding_walk& walk) const {
    if (scoped) walk.open_scope();
    walk.runs(body);
    if (scoped) walk.close_scope();
}

// A continue may skip the rest of a pass before the condition is read.
void statement_loop_until::bindings(binding_walk& walk) const {
    if (!scoped) {
        walk.runs(body);
        walk.reads(condition);
        return;
    }
    walk.open_scope();
    walk.runs(body);
    walk.reads_each_pass(condition);
    walk.close_scope();
}

}  // namespace qx
