/*
 * Runs and dumps blocks and conditionals, and reports their bindings to a walk. An if or if-else
 * evaluates its condition first, then fetches the compiled form of the chosen part and runs its
 * list, inside a new scope only when the constructor set scoped. The bindings methods must open
 * and close scopes in the same order as the run methods.
 */
#include "statement/control/block.h"

#include <ostream>

#include "compiler/compiler.h"
#include "statement/control/runner.h"

namespace qx_impl {

void dump_body(const qx::statement_list& body, std::ostream& os) {
    for (const qx::statement_base* s : body) s->dump(os);
}

void dump_tree(const qx::expr_tree& tree, std::ostream& os) { qx::compiler_type::dump_expr(tree.begin(), os); }

}  // namespace qx_impl

namespace qx {

using qx_impl::dump_body;
using qx_impl::dump_tree;

void statement_block::run_impl() {
    debugger_step();
    runtime_type& inst = runtime_of(context);
    // Declared before the body runs, so the guard outlives every statement in it.
    qx_impl::scope_guard scope(inst.scopes);
    run_statements(body, inst);
}

void statement_block::dump(std::ostream& os) const {
    os << "< BeginBlock >\n";
    dump_body(body, os);
    os << "< EndBlock >\n";
}

void statement_if::run_impl() {
    debugger_step();
    // A compiled body that runs run_in has checked it already.
    qx_impl::check_stack();
    run_in(runtime_of(context));
}

void statement_if::run_in(runtime_type& inst) {
    // Evaluated before any scope opens, so the condition sees only the enclosing scopes.
    if (!test.get(condition.root)(inst)) return;
    // Fetched only once the condition holds; a false condition never asks for the body's form.
    const compiled::body& b = then_body.get(body, context.get());
    if (!scoped) return b.run_list(inst);
    qx_impl::scope_guard scope(inst.scopes);
    b.run_list(inst);
}

void statement_if::dump(std::ostream& os) const {
    os << "< BeginIf: Condition = ";
    dump_tree(condition, os);
    os << " >\n";
    dump_body(body, os);
    os << "< EndIf >\n";
}

void statement_ifelse::run_impl() {
    debugger_step();
    qx_impl::check_stack();
    runtime_type& inst = runtime_of(context);
    const bool yes = test.get(condition.root)(inst);
    const compiled::body& b = yes ? then_body.get(then_part, context.get()) : else_body.get(else_part, context.get());
    if (!scoped) return b.run_list(inst);
    // One flag covers both parts: if only else_part needs a scope, then_part runs in one too.
    qx_impl::scope_guard scope(inst.scopes);
    b.run_list(inst);
}

void statement_ifelse::dump(std::ostream& os) const {
    os << "< BeginIfElse: Condition = ";
    dump_tree(condition, os);
    os << " >\n";
    dump_body(then_part, os);
    os << "< Else >\n";
    dump_body(else_part, os);
    os << "< EndIfElse >\n";
}

namespace {
constexpr const char* standalone_else = "Do not allowed standalone else statement.";
}

void statement_else::run_impl() { throw runtime_error(standalone_else); }

void statement_else::dump(std::ostream&) const { throw runtime_error(standalone_else); }

void statement_block::bindings(binding_walk& walk) const {
    walk.open_scope();
    walk.runs(body);
    walk.close_scope();
}

void statement_if::bindings(binding_walk& walk) const {
    // Read outside the scope, matching the order in run_in.
    walk.reads(condition);
    if (scoped) walk.open_scope();
    walk.runs(body);
    if (scoped) walk.close_scope();
}

void statement_ifelse::bindings(binding_walk& walk) const {
    walk.reads(condition);
    if (scoped) walk.open_scope();
    walk.runs(then_part);
    // The parts are alternatives, so each gets a separate scope here, though a run opens just one;
    // sharing it would let else_part see what then_part binds.
    if (scoped) {
        walk.close_scope();
        walk.open_scope();
    }
    walk.runs(else_part);
    if (scoped) walk.close_scope();
}

// Never runs: it only carries its line to the if generator.
void statement_else::bindings(binding_walk&) const {}

}  // namespace qx
