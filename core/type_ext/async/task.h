// The tasks that runtime.wait_for, wait_until and await run: a native call, or
// a script function with its own process context and scope stack.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>

#include "instance/instance.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "statement/function/function.h"
#include "statement/struct_ns/member_function.h"

namespace qx_impl::runtime_qx_ext {

// How a task's call ended: its value, or the error that ended it. The error
// stays with the task, so a wait that gave up on the task drops it instead of
// leaving it for an unrelated later wait.
struct task_result {
    any value;
    std::exception_ptr error;
};

// Not a script function, or a script function whose call routine is call_el.
bool is_native_callable(const qx::callable& c);

// The one rule for worker threads: a callable that reaches what the interpreting
// thread owns (marked so when the library is filled) runs in place, on the
// thread that asked for the wait, and never on a worker of its own.
bool runs_in_place(const qx::callable& c);

// Marks, once per copy of the core, the library entries that belong to the
// interpreting thread.
void mark_interpreting_thread_entries();

// How a cancelled script task is stopped at its next statement: an interrupt
// marker that script try blocks never catch, told apart from a real interrupt,
// which ends the run even when the wait timed out meanwhile.
struct task_cancel : qx::debugger_marker {
    task_cancel() : debugger_marker(interrupt) {}
};

// True for an interrupt or exit request that must end the run whatever the wait
// was doing; false for a task's cancellation and for every other error.
bool ends_run(const std::exception_ptr& error);
// The script function behind the callable, or null for a native one.
using qx::script_function_of;

class async_base {
public:
    async_base() = default;
    async_base(const async_base&) = delete;
    async_base& operator=(const async_base&) = delete;
    virtual ~async_base() = default;
    virtual void context_swap_in() {}
    virtual void context_swap_out() {}
    virtual void context_cleanup() {}
    // Never throws: an error of the task comes back in the result.
    virtual task_result call() = 0;
    // Asks a task that is still running to stop at its next statement (from
    // another thread). A native call cannot be stopped and runs to its end.
    virtual void cancel() noexcept {}
    // Once the task has ended without the run ending: raises on the waiting
    // context a real interrupt that reached the task and was not taken (it came
    // after the task's last poll, or beside its cancel).
    virtual void pass_on_interrupt() noexcept {}
};

// A native call with private copies of its arguments.
class async_callable final : public async_base {
public:
    // "Invoke non-parallelizable object." for a callable that is not native-callable.
    async_callable(const qx::callable& c, qx::args_type args);
    task_result call() override;

private:
    std::function<any(qx::args_type&)> function;
    qx::args_type arguments;
};

// A script function run on a process context forked from the current one,
// with a scope stack of its own installed in its instance's external slot. A
// one-line lambda counts as a native call, which works on the caller's process
// context: what it changes there (the output precision) is handed back.
class async_function final : public async_base {
public:
    async_function(const qx::function* f, qx::args_type args, bool shares_process);
    ~async_function() override;
    void context_swap_in() override;
    void context_swap_out() override;
    void context_cleanup() override;
    task_result call() override;
    void cancel() noexcept override;
    void pass_on_interrupt() noexcept override;

private:
    using scope_stack = qx::instance_type::scope_stack;

    qx::process_context* parent_process;
    std::unique_ptr<qx::process_context> forked_process;
    scope_stack stack;
    const qx::function* function;
    qx::context_type* function_context;
    qx::args_type arguments;
    // What the slot held before the task installed its stack (a fiber's stack, say).
    scope_stack* saved_stack = nullptr;
    bool swapped_in = false;
    const bool shares_process;
    std::atomic<bool> cancelled{false};
};

std::unique_ptr<async_base> make_async_wrapper(const qx::callable& c, qx::args_type args);

// The waits behind runtime.wait_for, wait_until and await.
any wait_for_impl(std::uint64_t ms, const qx::callable& c, qx::args_type args);
any wait_until_impl(std::uint64_t ms, const qx::callable& c, qx::args_type args);
any await_impl(const qx::callable& c, qx::args_type args);

}  // namespace qx_impl::runtime_qx_ext
