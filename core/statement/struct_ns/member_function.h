// The callables of member functions. Every instance gets a callable of its own
// (its own record, so instances and their members stay distinct values), but
// they all run the one function object of the definition instead of each
// copying it. A callable that must carry state of its own (a breakpoint flag)
// is given its own copy first.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>

#include "quenscript/value_types.h"
#include "runtime/structure.h"
#include "statement/function/function.h"
#include "statement/function/held_words.h"

namespace qx {

// Runs a function object that outlives it (the definition's); trivially
// copyable, so the callable stores it in place without allocating.
struct shared_function {
    const function* target;
    any operator()(args_type& args) const { return target->mCall(target, args); }
};
static_assert(sizeof(shared_function) == sizeof(void*));

// The manager word (held_words.h) of a callable's wrapper holding a
// shared_function, whose first word is then its target; learnt from a probe at
// start-up (install_member_calls), held_words::unknown until then or when the
// words do not read so.
extern std::uintptr_t shared_function_manager;

// Sets the callable c to run f, as a new member callable for f would: the
// target's word written in place when the wrapper is told by its words, without
// a call of its manager.
[[gnu::always_inline]] inline void retarget_member(callable& c, const function* f) {
    if (held_words::word_of(c.func, held_words::manager_word) == shared_function_manager) [[likely]] {
        std::memcpy(reinterpret_cast<char*>(&c.func), &f, sizeof f);
        return;
    }
    if (shared_function* s = c.func.target<shared_function>())
        s->target = f;
    else
        c.func = shared_function{f};
}

// A callable of the given kind that runs f, which must outlive it.
inline callable share_function(const function& f, callable::types kind) {
    return callable{std::function<any(args_type&)>(shared_function{&f}), kind};
}

// The value a member function definition binds in each instance: a protected
// callable of its own, running the definition's function object f.
inline any member_callable(const function& f) {
    // A released instance's member callable, set to run f, is what a new one is.
    if (any::proxy* kept = take_kept_callable()) {
        retarget_member(static_cast<any::holder<callable>*>(kept->data)->held, &f);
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
