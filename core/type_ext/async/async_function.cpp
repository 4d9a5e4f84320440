#include <utility>

#include "quenscript/errors.h"
#include "runtime/context.h"
#include "runtime/domain_manager.h"
#include "type_ext/async/task.h"

namespace qx_impl::runtime_qx_ext {

async_function::async_function(const qx::function* f, qx::args_type args, bool shares_process)
    : parent_process(qx::current_process),
      forked_process(qx::current_process->fork()),
      function(f),
      function_context(f->mContext.get()),
      arguments(std::move(args)),
      shares_process(shares_process) {
    const std::uint64_t size = parent_process->stack_size;
    stack.reserve(size >= 1000 ? size / 10 : 64);
    // Cancelling raises the forked context's interrupt flag, so the worker's next
    // statement polls this handler. It ends the task with the cancel marker,
    // which script try blocks never catch and which a finalizer that meets it
    // raises again at the next poll. A real interrupt raises the same flag: when
    // one is pending too, it wins, and the parent's handlers take it. Installed
    // before the worker starts.
    forked_process->sigint_handlers.push_front([this](void*) -> bool {
        if (!cancelled.load(std::memory_order_acquire)) return false;
        if (forked_process->interrupts_raised.load(std::memory_order_relaxed) != 0) return false;
        throw task_cancel();
    });
}

async_function::~async_function() {
    context_swap_out();
    arguments.clear();
    qx::domain_manager::drop_scopes(stack);
}

void async_function::context_swap_in() {
    if (swapped_in) return;
    if (!function_context || !function_context->instance) throw qx::internal_error("Null pointer accessed.");
    qx::scope_slot* slot = function_context->instance->external_stack_slot;
    saved_stack = slot->get();
    *slot = &stack;
    qx::current_process = forked_process.get();
    swapped_in = true;
}

void async_function::context_swap_out() {
    if (!swapped_in) return;
    *function_context->instance->external_stack_slot = saved_stack;
    saved_stack = nullptr;
    if (shares_process) parent_process->output_precision = forked_process->output_precision;
    qx::current_process = parent_process;
    swapped_in = false;
}

void async_function::context_cleanup() {
    qx::domain_manager::drop_scopes(stack);
    function = nullptr;
    arguments.clear();
}

task_result async_function::call() {
    task_result r;
    try {
        if (!function) throw qx::lang_error("Asynchronous functions are not reentrant.");
        context_swap_in();
        const qx::function* f = function;
        function = nullptr;
        r.value = f->mCall(f, arguments);
        arguments.clear();
        context_swap_out();
    } catch (...) {
        context_swap_out();
        r.value = qx::make_null_pointer();
        r.error = std::current_exception();
    }
    return r;
}

void async_function::pass_on_interrupt() noexcept {
    if (forked_process->interrupts_raised.load(std::memory_order_acquire) != 0) parent_process->raise_interrupt();
}

void async_function::cancel() noexcept {
    cancelled.store(true, std::memory_order_release);
    forked_process->is_sigint_raised.store(true, std::memory_order_release);
}

}  // namespace qx_impl::runtime_qx_ext
