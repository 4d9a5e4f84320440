// What belongs to the interpreting thread: the entries an asynchronous wait runs
// in place (runs_in_place) instead of on a worker beside the interpreting thread.
#include <initializer_list>
#include <memory>
#include <string_view>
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

void mark_in_place(any& entry) {
    if (!entry.is<qx::callable>()) return;
    std::function<any(qx::args_type&)>& func = entry.unsafe_val<qx::callable>().func;
    if (func.target<in_place_call>()) return;
    func = in_place_call{std::move(func)};
}

bool runs_in_place(const qx::callable& c) { return c.func.target<in_place_call>() != nullptr; }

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
