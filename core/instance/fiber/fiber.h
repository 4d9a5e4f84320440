// Script coroutines: a body that runs on a machine stack and a scope stack of its
// own, on the interpreting thread, and gives control back to whoever resumed it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "quenscript/any.h"

namespace qx_impl {
class value_visitor;
}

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

    // For the cycle collector: every value the fiber holds (its body's, its
    // scopes', its return slots', its result) ...
    virtual void visit_values(qx_impl::value_visitor& v) const = 0;
    // ... and, when nothing outside a cycle reaches the fiber, letting go of
    // them: a suspended body is unwound first, so its frames release theirs.
    virtual void release_values() noexcept = 0;
};

namespace fiber {

using body_type = std::function<qx_impl::any()>;

// The values a body holds for its whole life (a script function's arguments),
// shown to the cycle collector: visit reports each, drop lets them go.
struct held_values {
    std::function<void(qx_impl::value_visitor&)> visit;
    std::function<void()> drop;
};

// A new fiber in state ready; nothing runs until the first resume. The body runs
// with the scopes of context's instance redirected to the fiber's own stack.
std::shared_ptr<fiber_type> create(std::shared_ptr<context_type> context, body_type body, held_values held = {});
// Runs the fiber until it yields or ends; an error that ended its body is raised here.
void resume(const std::shared_ptr<fiber_type>& f);
// Suspends the innermost running fiber; returns when it is resumed again.
void yield();

}  // namespace fiber
}  // namespace qx
