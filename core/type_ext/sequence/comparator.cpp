/*
 * Carries out the comparisons that need a real call. The first one resolves what the callable is,
 * and later ones reuse that: a pair call for an unbound script function, otherwise an argument
 * vector.
 */
#include "type_ext/sequence/comparator.h"

#include "quenscript/errors.h"
#include "runtime/layout.h"
#include "statement/function/function.h"
#include "statement/function/pair_call.h"

namespace qx_impl {

comparator::comparator(any f) : f_(std::move(f)) {}

// Defined here because unique_ptr needs the complete pair_call, which the header only declares.
comparator::~comparator() = default;

void comparator::resolve() {
    if (f_.is<qx::callable>()) {
        call_ = f_.unsafe_val<qx::callable>().func;
    } else if (f_.is<qx::object_method>()) {
        const qx::object_method& m = f_.unsafe_val<qx::object_method>();
        call_ = m.method.const_val<qx::callable>().func;
        object_ = m.object;
        bound_ = true;
    } else {
        throw qx::runtime_error("Invoke non-callable object.");
    }
    // Null when call_ holds no script function; call() then invokes call_ itself.
    script_ = call_.target<qx::function>();
    // The reference runs of the tests (names by lookup) keep the vector.
    if (script_ && !bound_ && !qx::member_layouts_off()) {
        pair_ = std::make_unique<qx::pair_call>(script_);
        bare_ = qx::pair_form::of(script_);
    }
    // Room for a bound object and two elements.
    args_.reserve(3);
    // Set last, so a throw above leaves the comparator unresolved.
    resolved_ = true;
}

bool comparator::call(const any& x, const any& y) {
    called_ = true;
    if (!resolved_) [[unlikely]]
        resolve();
    if (pair_) {
        any answer;
        const int r = (*pair_)(x, y, answer);
        // A negative result leaves the value in answer, still to be read as a boolean.
        if (r >= 0) [[likely]]
            return r != 0;
        return answer.const_val<bool>();
    }
    // One argument vector for every call; the callee may move out of it.
    args_.clear();
    if (bound_) args_.push_back(object_);
    args_.push_back(x);
    args_.push_back(y);
    const any answer = script_ ? (*script_)(args_) : call_(args_);
    return answer.const_val<bool>();
}

bool comparator::call_and_settle(const any& x, const any& y) {
    const bool r = call(x, y);
    settle();
    return r;
}

}  // namespace qx_impl
