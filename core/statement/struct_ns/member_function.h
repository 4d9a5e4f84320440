// The callables of member functions. Every instance gets a callable of its own
// (its own record, so instances and their members stay distinct values), but
// they all run the one function object of the definition instead of each
// copying it. A callable that must carry state of its own (a breakpoint flag)
// is given its own copy first.
#pragma once
#include <functional>

#include "quenscript/value_types.h"
#include "runtime/structure.h"
#include "statement/function/function.h"

namespace qx {

// Runs a function object that outlives it (the definition's); trivially
// copyable, so the callable stores it in place without allocating.
struct shared_function {
    const function* target;
    any operator()(args_type& args) const { return target->mCall(target, args); }
};
static_assert(sizeof(shared_function) == sizeof(void*));

// A callable of the given kind that runs f, which must outlive it.
inline callable share_function(const function& f, callable::types kind) {
    return callable{std::function<any(args_type&)>(shared_function{&f}), kind};
}

// The value a member function definition binds in each instance: a protected
// callable of its own, running the definition's function object f.
inline any member_callable(const function& f) {
    // A released instance's member callable, set to run f, is what a new one is.
    if (any::proxy* kept = take_kept_callable()) {
        callable& c = static_cast<any::holder<callable>*>(kept->data)->held;
        if (shared_function* s = c.func.target<shared_function>())
            s->target = &f;
        else
            c.func = shared_function{&f};
        return any(kept);
    }
    // Built in its holder: no callable or function object moved on the way.
    return any::make_protect<callable>(shared_function{&f}, callable::member_function);
}

// The script function a callable runs, or null for a native one.
const function* script_function_of(const callable& c) noexcept;

// The same, first giving the callable its own copy of a shared function, so
// that what is changed through the answer stays with this callable.
function* own_script_function(callable& c);

}  // namespace qx
