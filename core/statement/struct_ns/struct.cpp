/*
 * Turns a struct definition into a type value whose constructor is a copy of the builder; the body
 * runs only when an instance is built, not here.
 */
#include "statement/struct_ns/struct.h"

#include <ostream>

#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/control/runner.h"

namespace qx {

// Members initialize in declaration order, so the builder copies parent and body before mParent
// and mBody take them by move.
statement_struct::statement_struct(std::shared_ptr<context_type> ctx, std::uint64_t line, std::string name,
                                   expr_tree parent, statement_list body)
    : statement_base(ctx, line),
      mName(name),
      mBuilder(ctx, std::move(name), parent, body),
      mParent(std::move(parent)),
      mBody(std::move(body)) {}

void statement_struct::run_impl() {
    debugger_step();
    // Comes before the binding, so a bad parent throws and leaves the name unbound.
    mBuilder.do_inherit();
    any type = any::make_protect<type_t>(type_t{std::function<any()>(mBuilder), nullptr, mBuilder.mTypeId});
    runtime_of(context).scopes.add_var_no_return(mName, type);
}

void statement_struct::dump(std::ostream& os) const {
    os << "< BeginStruct: ID = \"" << mName << '"';
    if (!mParent.empty()) {
        os << ", Parent = ";
        qx_impl::dump_tree(mParent, os);
    }
    os << " >\n";
    qx_impl::dump_body(mBody, os);
    os << "< EndStruct >\n";
}

// The body runs in each new instance's scope, under the struct builder's rules.
void statement_struct::bindings(binding_walk& walk) const {
    walk.unmodelled(mBody);
    walk.binds(mName);
}

}  // namespace qx
