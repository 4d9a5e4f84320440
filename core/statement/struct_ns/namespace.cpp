/*
 * Runs a namespace body in a temporary scope and binds a namespace value made from that scope's
 * variables in the enclosing one.
 */
#include "statement/struct_ns/namespace.h"

#include <optional>
#include <ostream>

#include "runtime/context.h"
#include "runtime/runtime.h"
#include "runtime/name_space.h"
#include "statement/control/runner.h"

namespace qx {

void statement_namespace::run_impl() {
    debugger_step();
    domain_manager& dm = runtime_of(context).scopes;
    std::optional<domain_type> members;
    {
        qx_impl::scope_guard scope(dm);
        for (statement_base* s : mBody) s->run();
        // Must come before the guard removes the scope. If a body statement throws, neither this
        // line nor the binding below is reached, so the name stays unbound.
        members.emplace(dm.innermost());
    }
    any value = make_namespace(std::make_shared<name_space>(std::move(*members)));
    members.reset();
    dm.add_var_no_return(mName, value, true);
}

void statement_namespace::dump(std::ostream& os) const {
    os << "< BeginNamespace: ID = \"" << mName << "\" >\n";
    qx_impl::dump_body(mBody, os);
    os << "< EndNamespace >\n";
}

void statement_namespace::bindings(binding_walk& walk) const {
    walk.unmodelled(mBody);
    walk.binds(mName);
}

}  // namespace qx
