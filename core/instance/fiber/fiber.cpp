#include "instance/fiber/fiber.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "instance/fiber/machine_fiber.h"
#include "instance/instance.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "quenscript/script_thread.h"
#include "quenscript/stack_guard.h"
#include "quenscript/value.h"
#include "runtime/context.h"

namespace qx::fiber {

namespace {

// Raised at the yield of a suspended fiber that is being destroyed, so that its
// frames unwind on its own stack, where they were made; it never leaves the fiber.
// As an error positioned already it passes native calls and statements unchanged,
// and a script's try does not catch it.
struct unwind_request : exception {
    unwind_request() : exception(0, std::string(), std::string(), "Fiber dropped while suspended.") {}
};

class ucontext_fiber final : public fiber_type {
public:
    ucontext_fiber(std::shared_ptr<context_type> ctx, body_type b)
        : context(std::move(ctx)), body(std::move(b)), result(make_null_pointer()) {
        const std::uint64_t size = current_process->stack_size;
        const std::uint64_t reserve = size <= 999 ? 64 : size / 10;
        scopes.reserve(reserve);
        values.reserve(reserve);
    }
    ucontext_fiber(const ucontext_fiber&) = delete;
    ucontext_fiber& operator=(const ucontext_fiber&) = delete;
    ~ucontext_fiber() override;

    std::int32_t get_state() const noexcept override { return state; }
    any return_value() const override {
        if (state != fiber_finished) throw lang_error("Fiber has not yet started or ended.");
        return result;
    }

    void resume(const std::shared_ptr<fiber_type>& handle);
    static void yield();

private:
    static void entry(void* self) noexcept;
    void run_body() noexcept;
    // Runs the fiber from where it stopped until it switches out, with its own
    // scope stack, process stacks and stack limit in place meanwhile.
    void switch_in() noexcept;
    void unwind() noexcept;

    domain_manager::scope_stack scopes;
    std::shared_ptr<context_type> context;
    body_type body;
    std::exception_ptr pending;
    std::int32_t state = fiber_ready;
    any result;
    // The fiber's own return slots and call names, swapped with the process's
    // while it runs: frames of the fiber and of its resumers never interleave.
    std::vector<any> values;
    std::vector<const std::string*> call_names;
    qx_impl::machine_fiber machine;
    bool unwinding = false;
};

ucontext_fiber::~ucontext_fiber() {
    if (state == fiber_suspended) unwind();
    // Values the body still held go before the scopes, as a return would.
    values.clear();
    call_names.clear();
    domain_manager::drop_scopes(scopes);
}

void ucontext_fiber::unwind() noexcept {
    // Its frames use its context's instance: once that is taken down, what they
    // hold is left alone rather than released against a dead program. Nor does a
    // worker that dropped the last handle switch to it.
    if ((context && !context->runtime) || qx_impl::on_worker) return;
    unwinding = true;
    state = fiber_running;  // a finalizer that runs meanwhile cannot resume it
    process_context& process = *current_process;
    // Yields inside the fiber find it on the fiber stack; the handle does not own
    // it, since the last owner is already gone.
    process.fiber_stack.push_back(std::shared_ptr<fiber_type>(std::shared_ptr<fiber_type>(), this));
    switch_in();
    if (!process.fiber_stack.empty()) process.fiber_stack.pop_back();
    pending = nullptr;
}

void ucontext_fiber::switch_in() noexcept {
    process_context& process = *current_process;
    const std::shared_ptr<instance_type> instance = context ? context->instance : nullptr;
    domain_manager::scope_stack** slot = instance ? instance->external_stack_slot : nullptr;
    domain_manager::scope_stack* outer = slot ? *slot : nullptr;
    if (slot) *slot = &scopes;
    process.value_stack.swap(values);
    process.call_name_stack.swap(call_names);
    const std::uintptr_t outer_limit = qx_impl::stack_limit;
    qx_impl::stack_limit = qx_impl::stack_limit_above(machine.low());

    machine.switch_in();

    qx_impl::stack_limit = outer_limit;
    process.call_name_stack.swap(call_names);
    process.value_stack.swap(values);
    if (slot) *slot = outer;
}

void ucontext_fiber::resume(const std::shared_ptr<fiber_type>& handle) {
    // A fiber belongs to the interpreting thread: its frames use that thread's
    // process stacks, stack limit and sanitizer state, whoever resumes it.
    if (qx_impl::on_worker) throw lang_error("Cannot resume a fiber outside the interpreting thread.");
    if (state == fiber_running || state == fiber_finished) throw lang_error("Fiber is not reentrant.");
    if (state == fiber_ready) {
        if (!machine.made() && !machine.make(&entry, this)) throw lang_error("Fiber create failed.");
    } else {
        state = fiber_running;
    }
    process_context& process = *current_process;
    process.fiber_stack.push_back(handle);
    switch_in();
    if (process.fiber_stack.empty()) throw internal_error("Fiber stack corrupted.");
    process.fiber_stack.pop_back();
    if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
}

void ucontext_fiber::yield() {
    process_context& process = *current_process;
    // A worker has no fiber, even while the fiber that waits for it is running.
    if (process.fiber_stack.empty() || qx_impl::on_worker) throw lang_error("Cannot yield outside a fiber.");
    auto* self = static_cast<ucontext_fiber*>(process.fiber_stack.back().get());
    if (self->unwinding) throw unwind_request{};
    self->state = fiber_suspended;
    // Back to whoever resumed it this time.
    self->machine.switch_out();
    if (self->unwinding) throw unwind_request{};
}

void ucontext_fiber::entry(void* p) noexcept {
    auto* self = static_cast<ucontext_fiber*>(p);
    self->machine.started();
    self->run_body();
    self->machine.finish();
}

void ucontext_fiber::run_body() noexcept {
    state = fiber_running;
    // Nothing may unwind past this frame: the stack below belongs to no one.
    try {
        result = body();
    } catch (...) {
        pending = std::current_exception();
    }
    try {
        body = nullptr;  // what the body holds goes while its program is still in place
    } catch (...) {
        if (!pending) pending = std::current_exception();
    }
    if (unwinding) pending = nullptr;
    state = fiber_finished;
}

}  // namespace

std::shared_ptr<fiber_type> create(std::shared_ptr<context_type> context, body_type body) {
    return std::make_shared<ucontext_fiber>(std::move(context), std::move(body));
}

void resume(const std::shared_ptr<fiber_type>& f) {
    if (!f) throw internal_error("Resuming a corrupted fiber.");
    static_cast<ucontext_fiber&>(*f).resume(f);
}

void yield() { ucontext_fiber::yield(); }

}  // namespace qx::fiber
