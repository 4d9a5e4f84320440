// Script coroutines: a body that runs on a machine stack and a scope stack of its
// own, on the interpreting thread, and gives control back to whoever resumed it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "quenscript/any.h"

namespace qx {

class context_type;

enum fiber_state : std::int32_t {
    fiber_ready = 0,
    fiber_running = 1,
    fiber_suspended = 2,
    fiber_finished = 3,
};

struct fiber_type {
    virtual ~fiber_type() = default;
    virtual std::int32_t get_state() const noexcept = 0;
    // The body's result once finished; before that "Fiber has not yet started or ended.".
    virtual qx_impl::any return_value() const = 0;
};

namespace fiber {

using body_type = std::function<qx_impl::any()>;

// A new fiber in state ready; nothing runs until the first resume. The body runs
// with the scopes of context's instance redirected to the fiber's own stack.
std::shared_ptr<fiber_type> create(std::shared_ptr<context_type> context, body_type body);
// Runs the fiber until it yields or ends; an error that ended its body is raised here.
void resume(const std::shared_ptr<fiber_type>& f);
// Suspends the innermost running fiber; returns when it is resumed again.
void yield();

}  // namespace fiber
}  // namespace qx
