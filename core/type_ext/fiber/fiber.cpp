// The fiber namespace, which is also the member table of fiber values.
#include <memory>
#include <utility>
#include <vector>

#include "instance/fiber/fiber.h"
#include "instance/instance.h"
#include "quenscript/cycles.h"
#include "runtime/context.h"
#include "statement/function/function.h"
#include "statement/struct_ns/member_function.h"
#include "type_ext/registry.h"

namespace qx_impl {

namespace fiber_qx_ext {

namespace {

using fiber_handle = std::shared_ptr<qx::fiber_type>;

// What a fiber made from a script function holds: the callable value the
// function lives in, held so it outlives the fiber's start even when the script
// dropped it, and the arguments. The fiber shows them to the cycle collector.
struct fiber_values {
    any owner;
    std::vector<any> arguments;

    void release() noexcept {
        arguments.clear();
        owner.recycle();
    }
};

// What a fiber made from a script function runs, once.
struct fiber_function {
    qx::context_type* context;
    const qx::function* function;
    std::shared_ptr<fiber_values> values;

    any operator()() {
        if (!function) throw qx::lang_error("Asynchronous functions are not reentrant.");
        const qx::function* f = std::exchange(function, nullptr);
        any result;
        try {
            result = (*f)(values->arguments);
        } catch (...) {
            values->release();
            if (context && context->instance) context->instance->clear_context();
            throw;
        }
        values->release();
        // Scopes a failed cleanup left on the fiber's stack go with it.
        if (context && context->instance) context->instance->clear_context();
        return result;
    }
};

const qx::function* script_function(const any& value) {
    if (!value.is<qx::callable>()) return nullptr;
    return qx::script_function_of(value.unsafe_val<qx::callable>());
}

[[noreturn]] void not_script() { throw qx::lang_error("Only can create coroutine from quenscript function."); }

any create(qx::args_type& args) {
    if (args.empty()) throw qx::lang_error("Empty arguments. Expected: fiber.create(function, arguments...)");
    const any& first = args.front();
    fiber_function body{nullptr, nullptr, std::make_shared<fiber_values>()};
    fiber_values& values = *body.values;
    if (first.is<qx::callable>()) {
        body.function = script_function(first);
        if (!body.function) not_script();
        values.owner = first;
    } else if (first.is<qx::object_method>()) {
        const qx::object_method& bound = first.unsafe_val<qx::object_method>();
        body.function = script_function(bound.method);
        if (!body.function) not_script();
        values.owner = bound.method;
        values.arguments.push_back(bound.object);
    } else {
        return qx::make_null_pointer();
    }
    values.arguments.insert(values.arguments.end(), args.begin() + 1, args.end());
    body.context = body.function->mContext.get();
    qx::fiber::held_values held{[v = body.values](value_visitor& in) {
                                    in.value(v->owner);
                                    for (const any& a : v->arguments) in.value(a);
                                },
                                [v = body.values] { v->release(); }};
    fiber_handle f = qx::fiber::create(body.function->mContext, std::move(body), std::move(held));
    return any::make<fiber_handle>(std::move(f));
}

any return_value(const fiber_handle& f) { return f->return_value(); }
bool is_running(const fiber_handle& f) { return f->get_state() == qx::fiber_running; }
bool is_suspended(const fiber_handle& f) { return f->get_state() == qx::fiber_suspended; }
bool is_finished(const fiber_handle& f) { return f->get_state() == qx::fiber_finished; }
void resume(const fiber_handle& f) { qx::fiber::resume(f); }
void yield() { qx::fiber::yield(); }

}  // namespace

void init() {
    add(fiber_ext, "create", raw_callable(create));
    add(fiber_ext, "return_value", qx::make_cni(return_value, qx::callable::plain));
    add(fiber_ext, "is_running", qx::make_cni(is_running, qx::callable::plain));
    add(fiber_ext, "is_suspended", qx::make_cni(is_suspended, qx::callable::plain));
    add(fiber_ext, "is_finished", qx::make_cni(is_finished, qx::callable::plain));
    add(fiber_ext, "resume", qx::make_cni(resume, qx::callable::plain));
    add(fiber_ext, "yield", qx::make_cni(yield, qx::callable::plain));
}

}  // namespace fiber_qx_ext

}  // namespace qx_impl
