// The tasks that runtime.wait_for, wait_until and await run: a native call, or
// a script function with its own process context and scope stack.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>

#include "instance/instance.h"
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
// with a scope stack of its own installed in its instance's external slot.
class async_function final : public async_base {
public:
    async_function(const qx::function* f, qx::args_type args);
    ~async_function() override;
    void context_swap_in() override;
    void context_swap_out() override;
    void context_cleanup() override;
    task_result call() override;
    void cancel() noexcept override;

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
    std::atomic<bool> cancelled{false};
};

std::unique_ptr<async_base> make_async_wrapper(const qx::callable& c, qx::args_type args);

// The waits behind runtime.wait_for, wait_until and await.
any wait_for_impl(std::uint64_t ms, const qx::callable& c, qx::args_type args);
any wait_until_impl(std::uint64_t ms, const qx::callable& c, qx::args_type args);
any await_impl(const qx::callable& c, qx::args_type args);

}  // namespace qx_impl::runtime_qx_ext
