#include "type_ext/module/module.h"

#include <utility>

#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "type_ext/async/in_place.h"

const std::shared_ptr<qx::name_space>& module_root_namespace() {
    static const std::shared_ptr<qx::name_space> root = make_shared_name_space().owner;
    return root;
}

shared_name_space make_shared_name_space() {
    auto owner = std::make_shared<qx::name_space>();
    qx::name_space* const ns = owner.get();
    return {std::move(owner), ns};
}

void add_named_value(qx::name_space* ns, const char* name, const qx_impl::any& value) {
    ns->scope->domain_add_var_local(name, value);
}

qx_impl::any interpreting_thread(qx_impl::any callable) {
    qx_impl::runtime_qx_ext::mark_in_place(callable);
    return callable;
}

// The thread-locals of this copy of the core are never set by the host's waits:
// the host's own copy tells which thread this is.
bool call_stopped() noexcept {
    qx::process_context& p = *qx::current_process;
    return p.is_sigint_raised.load(std::memory_order_relaxed) || p.calling_thread().stop_requested;
}

void end_stopped_call() {
    if (!qx::current_process->calling_thread().on_worker) qx::current_process->poll_event();
    throw qx::runtime_error("Interrupted.");
}

std::uintptr_t host_stack_limit() noexcept { return qx::current_process->stack_limit(); }
