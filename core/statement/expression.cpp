/*
 * Runs expression lines through a form compiled on first use, and turns break and continue into
 * flags on the runtime instance. The flags are just set here; the loop running the body reads and
 * clears them.
 */
#include "statement/expression.h"

#include <iostream>
#include <ostream>

#include "compiler/compiler.h"
#include "quenscript/stack_guard.h"

#include "runtime/context.h"
#include "runtime/runtime.h"

namespace qx {

void statement_expression::run_impl() {
    debugger_step();
    runtime_type& rt = runtime_of(context);
    // Checked before evaluation, so deeply nested script calls are stopped before this line adds
    // to the stack.
    qx_impl::check_stack();
    form.get(tree.root)(rt);
}

void statement_expression::repl_run_impl() {
    // Takes parse_expr and not the compiled form, because the value is needed for printing.
    const any value = runtime_of(context).parse_expr(tree.root);
    std::cout << "Result: " << value.to_string() << std::endl;
}

void statement_expression::dump(std::ostream& os) const {
    os << "< Expression: ";
    compiler_type::dump_expr(tree.begin(), os);
    os << " >\n";
}

void statement_break::run_impl() {
    debugger_step();
    runtime_of(context).break_flag = true;
}

void statement_continue::run_impl() {
    debugger_step();
    runtime_of(context).continue_flag = true;
}

void statement_break::dump(std::ostream& os) const { os << "< Break >\n"; }

void statement_continue::dump(std::ostream& os) const { os << "< Continue >\n"; }

void statement_expression::bindings(binding_walk& walk) const { walk.reads(tree); }
void statement_break::bindings(binding_walk&) const {}
void statement_continue::bindings(binding_walk&) const {}

}  // namespace qx
