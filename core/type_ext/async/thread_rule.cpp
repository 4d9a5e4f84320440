// What belongs to the interpreting thread: the entries an asynchronous wait runs
// in place (runs_in_place) instead of on a worker beside the interpreting thread.
#include <initializer_list>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "quenscript/member_tables.h"
#include "runtime/domain.h"
#include "runtime/name_space.h"
#include "type_ext/async/in_place.h"
#include "type_ext/async/task.h"

namespace qx_impl::runtime_qx_ext {

namespace {

void mark_all(const std::shared_ptr<qx::name_space>& ns) {
    qx::domain_type& scope = *ns->scope;
    for (const auto [name, index] : scope.entries()) mark_in_place(scope.slot(index));
}

void mark_names(const std::shared_ptr<qx::name_space>& ns, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (ns->scope->contains(name)) mark_in_place(ns->scope->get_var(name));
}

}  // namespace

namespace {

using function_type = std::function<any(qx::args_type&)>;

// Every form a marked function object takes: the library's two forms of native
// entry, and anything else as it is.
template <class Target>
bool marked_as(const function_type& f) {
    return f.target_type() == typeid(in_place_call<Target>);
}

}  // namespace

void mark_in_place(any& entry) {
    if (!entry.is<qx::callable>()) return;
    function_type& func = entry.unsafe_val<qx::callable>().func;
    if (runs_in_place(entry.unsafe_val<qx::callable>())) return;
    if (cni* native = func.target<cni>())
        func = in_place_call<cni>{std::move(*native)};
    else if (const raw_function* raw = func.target<raw_function>())
        func = in_place_call<raw_function>{*raw};
    else
        func = in_place_call<function_type>{std::move(func)};
}

bool runs_in_place(const qx::callable& c) {
    return marked_as<cni>(c.func) || marked_as<raw_function>(c.func) || marked_as<function_type>(c.func);
}

const cni* native_of(const qx::callable& c) { return native_target(c); }

void mark_interpreting_thread_entries() {
    // Fibers switch only on the interpreting thread; context members reach the
    // scopes and the compiler of a program.
    mark_all(fiber_ext);
    mark_all(context_ext);
    // Streams and the console are shared by every script that writes to them.
    mark_all(iostream_ext);
    mark_all(istream_ext);
    mark_all(ostream_ext);
    mark_all(charbuff_ext);
    mark_all(console_ext);
    // Scopes, the compiler, imports, nested waits and the console output.
    mark_names(runtime_ext, {"build", "solve", "import", "source_import", "add_literal", "info", "wait_for",
                             "wait_until", "await"});
    // An exit ends the run on the interpreting thread, with the process it runs.
    mark_names(system_ext, {"exit"});
}

}  // namespace qx_impl::runtime_qx_ext
