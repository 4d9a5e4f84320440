/*
 * Runs import and using statements by putting names into the current runtime's scopes: an import
 * binds its stored pairs, a using line hands its expression to the runtime.
 */
#include "statement/imports.h"

#include <ostream>

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"

namespace qx {

void statement_import::run_impl() {
    domain_manager& scopes = runtime_of(context).scopes;
    for (const auto& [name, value] : names) scopes.add_var_no_return(name, value, true);
}

void statement_import::dump(std::ostream& os) const {
    for (const auto& entry : names) os << "< Import: Name = \"" << entry.first << "\" >\n";
}

void statement_involve::run_impl() {
    // Comes before the binding, so a debugger stopping here sees the scope without the new
    // members.
    debugger_step();
    runtime_of(context).parse_using(tree.begin(), override_);
}

void statement_involve::dump(std::ostream& os) const {
    os << "< Using: ";
    compiler_type::dump_expr(tree.begin(), os);
    os << " >\n";
}

// The names come from another file or a namespace value.
void statement_import::bindings(binding_walk& walk) const { walk.binds_unknown(); }
void statement_involve::bindings(binding_walk& walk) const { walk.binds_unknown(); }

}  // namespace qx
