/*
 * Hands var, link and constant definitions to the runtime's parse_define_var, which gets the
 * expression tree and two flags: constant or not, and link or not.
 */
#include "statement/definitions.h"

#include <ostream>

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"

namespace qx {

void statement_var::run_impl() {
    debugger_step();
    runtime_of(context).parse_define_var(tree.begin(), false, link);
}

void statement_constant::run_impl() {
    debugger_step();
    // The last argument is fixed at false: a constant has no link form, unlike a var line.
    runtime_of(context).parse_define_var(tree.begin(), true, false);
}

void statement_var::dump(std::ostream& os) const {
    os << "< Var: ";
    compiler_type::dump_expr(tree.begin(), os);
    if (link) os << ", type = link";
    os << " >\n";
}

void statement_constant::dump(std::ostream& os) const {
    os << "< Constant: ";
    compiler_type::dump_expr(tree.begin(), os);
    os << " >\n";
}

void statement_var::bindings(binding_walk& walk) const { walk.defines(tree); }
void statement_constant::bindings(binding_walk& walk) const { walk.defines(tree); }

}  // namespace qx
