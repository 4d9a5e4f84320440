#include "instance/fiber/fiber.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "instance/fiber/machine_fiber.h"
#include "instance/instance.h"
#include "quenscript/cycles.h"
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
    ucontext_fiber(std::shared_ptr<context_type> ctx, body_type b, held_values h)
        : context(std::move(ctx)), body(std::move(b)), held(std::move(h)), result(make_null_pointer()) {
        const std::uint64_t size = current_process->stack_size;
        const std::uint64_t reserve = size <= 999 ? 64 : size / 10;
        scopes.reserve(reserve);
        frames.reserve(reserve);
    }
    ucontext_fiber(const ucontext_fiber&) = delete;
    ucontext_fiber& operator=(const ucontext_fiber&) = delete;
    ~ucontext_fiber() override;

    std::int32_t get_state() const noexcept override { return state; }
    any return_value() const override {
        if (state != fiber_finished) throw lang_error("Fiber has not yet started or ended.");
        return result;
    }

    void visit_values(qx_impl::value_visitor& v) const override;
    void release_values() noexcept override;

    void resume(const std::shared_ptr<fiber_type>& handle);
    static void yield();

private:
    static void entry(void* self) noexcept;
    void run_body() noexcept;
    // Runs the fiber from where it stopped until it switches out, with its own
    // scope stack, process stacks and stack limit in place meanwhile.
    void switch_in() noexcept;
    void unwind() noexcept;
    // Maps the machine stack, collecting first when many are mapped: fibers that
    // only a cycle holds keep theirs until a collection finds them.
    bool make_machine();

    domain_manager::scope_stack scopes;
    std::shared_ptr<context_type> context;
    body_type body;
    held_values held;
    std::exception_ptr pending;
    std::int32_t state = fiber_ready;
    any result;
    // The fiber's own call frames, swapped with the process's while it runs:
    // frames of the fiber and of its resumers never interleave.
    frame_stack frames;
    qx_impl::machine_fiber machine;
    bool unwinding = false;
};

// Machine stacks mapped now, and how many may be before the next collection.
std::size_t mapped_stacks = 0;
std::size_t collect_at = 64;

ucontext_fiber::~ucontext_fiber() {
    if (machine.made()) --mapped_stacks;
    if (state == fiber_suspended) unwind();
    // Values the body still held go before the scopes, as a return would.
    frames.clear();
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

void ucontext_fiber::visit_values(qx_impl::value_visitor& v) const {
    if (held.visit) held.visit(v);
    for (const domain_type& scope : scopes)
        for (std::size_t i = 0; i < scope.size(); ++i) v.value(scope.slot(i));
    for (const call_record& r : frames) v.value(r.result);
    v.value(result);
}

void ucontext_fiber::release_values() noexcept {
    if (state == fiber_suspended) unwind();
    try {
        if (held.drop) held.drop();
    } catch (...) {
        // A finalizer's failure has no one to go to here.
    }
    frames.clear();
    domain_manager::drop_scopes(scopes);
    result.recycle();
}

bool ucontext_fiber::make_machine() {
    if (mapped_stacks >= collect_at) {
        qx_impl::collect_cycles();
        collect_at = std::max<std::size_t>(64, 2 * mapped_stacks);
    }
    // Out of address space: what a collection frees may be enough.
    if (!machine.make(&entry, this) && (qx_impl::collect_cycles() == 0 || !machine.make(&entry, this)))
        return false;
    ++mapped_stacks;
    return true;
}

void ucontext_fiber::switch_in() noexcept {
    process_context& process = *current_process;
    const std::shared_ptr<instance_type> instance = context ? context->instance : nullptr;
    scope_slot* slot = instance ? instance->external_stack_slot : nullptr;
    domain_manager::scope_stack* outer = slot ? slot->get() : nullptr;
    if (slot) *slot = &scopes;
    process.frames.swap(frames);
    const std::uintptr_t outer_limit = qx_impl::stack_limit;
    qx_impl::stack_limit = qx_impl::stack_limit_above(machine.low());

    machine.switch_in();

    qx_impl::stack_limit = outer_limit;
    process.frames.swap(frames);
    if (slot) *slot = outer;
}

void ucontext_fiber::resume(const std::shared_ptr<fiber_type>& handle) {
    // A fiber belongs to the interpreting thread: its frames use that thread's
    // process stacks, stack limit and sanitizer state, whoever resumes it.
    if (qx_impl::on_worker) throw lang_error("Cannot resume a fiber outside the interpreting thread.");
    if (state == fiber_running || state == fiber_finished) throw lang_error("Fiber is not reentrant.");
    if (state == fiber_ready) {
        if (!machine.made() && !make_machine()) throw lang_error("Fiber create failed.");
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

std::shared_ptr<fiber_type> create(std::shared_ptr<context_type> context, body_type body, held_values held) {
    return std::make_shared<ucontext_fiber>(std::move(context), std::move(body), std::move(held));
}

void resume(const std::shared_ptr<fiber_type>& f) {
    if (!f) throw internal_error("Resuming a corrupted fiber.");
    static_cast<ucontext_fiber&>(*f).resume(f);
}

void yield() { ucontext_fiber::yield(); }

}  // namespace qx::fiber

namespace qx_impl {

void value_rules<std::shared_ptr<qx::fiber_type>>::visit(const std::shared_ptr<qx::fiber_type>& f, value_visitor& v) {
    if (!f) return;
    // Shares outside the listed values (the fiber stack's, while it runs) keep it.
    v.shared(
        f.get(), f.use_count(),
        [](const void* object, value_visitor& in) { static_cast<const qx::fiber_type*>(object)->visit_values(in); },
        [](const void* object) noexcept {
            const_cast<qx::fiber_type*>(static_cast<const qx::fiber_type*>(object))->release_values();
        });
}

}  // namespace qx_impl
