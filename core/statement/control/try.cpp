/*
 * Runs the try part in a scope of its own and, if a lang_error comes out, empties that scope,
 * binds the error to the catch name and runs the catch part there. Throw is the other end of the
 * path: it evaluates a value and raises the lang_error it holds. Other exceptions pass through,
 * with the scope still popped.
 */
#include "statement/control/try.h"

#include <optional>
#include <ostream>

#include "statement/control/runner.h"

namespace qx {

void statement_try::run_impl() {
    debugger_step();
    runtime_type& inst = runtime_of(context);
    domain_manager& dm = inst.scopes;
    // Taken before the guard pushes the try's scope. With 3 scopes at entry the guard makes 4, so
    // depth + 1 below keeps the try's scope and drops deeper ones.
    const std::size_t depth = dm.active().size();
    qx_impl::scope_guard scope(dm);

    std::optional<lang_error> caught;
    try {
        run_statements(try_part, inst);
    } catch (const lang_error& e) {
        // Copied out so that the catch part runs after this handler has ended, and an error raised
        // there leaves the whole statement.
        caught.emplace(e);
    }
    if (!caught) return;

    // Statements below the try removed their scopes on the way out; be sure of it.
    dm.remove_domains_above(depth + 1);
    // Drops what the try part defined, so the catch part starts with its error name alone.
    dm.clear_domain();
    dm.add_var_no_return(catch_name, any::make<lang_error>(std::move(*caught)));
    caught.reset();
    run_statements(catch_part, inst);
}

void statement_try::dump(std::ostream& os) const {
    os << "< Try >\n";
    qx_impl::dump_body(try_part, os);
    os << "< Catch: ID = \"" << catch_name << "\" >\n";
    qx_impl::dump_body(catch_part, os);
    os << "< EndTry >\n";
}

namespace {
constexpr const char* standalone_catch = "Do not allowed standalone catch statement.";
}

void statement_catch::run_impl() { throw runtime_error(standalone_catch); }
void statement_catch::dump(std::ostream&) const { throw runtime_error(standalone_catch); }

void statement_throw::run_impl() {
    debugger_step();
    const any v = runtime_of(context).parse_expr(value.root);
    if (!v.is<lang_error>()) throw runtime_error("Throwing unsupported exception.");
    // v is const, so a copy is thrown and the evaluated error value itself stays unchanged.
    throw lang_error(v.unsafe_val<lang_error>());
}

void statement_throw::dump(std::ostream& os) const {
    os << "< Throw: ";
    qx_impl::dump_tree(value, os);
    os << " >\n";
}

// The catch part runs in the try's scope once it is emptied: as a new scope.
void statement_try::bindings(binding_walk& walk) const {
    walk.open_scope();
    walk.runs(try_part);
    walk.close_scope();
    walk.open_scope();
    walk.binds(catch_name);
    walk.runs(catch_part);
    walk.close_scope();
}

void statement_catch::bindings(binding_walk&) const {}

void statement_throw::bindings(binding_walk& walk) const { walk.reads(value); }

}  // namespace qx
