// Calls of script functions from arguments held in place. Script functions are
// made a layer up (statement/function), which fills these in when it starts; a
// callable is told to hold one by the handler of its std::function alone, so a
// call of anything else (a native function, a module's callable) pays one
// compare and takes the general path with its argument vector.
#pragma once
#include <cstddef>
#include <cstring>
#include <functional>

#include "quenscript/any.h"
#include "quenscript/value_types.h"

namespace qx {

class function;
class runtime_type;
class token_base;

struct script_call_hooks {
    // The handler of a std::function holding a script function, while calls
    // take the direct way; null: every call takes the general one.
    const void* handler = nullptr;
    // The handler found, whether calls take the direct way or not.
    const void* found = nullptr;
    // Runs the script function from args[0..n), taking them as a call's argument
    // vector's are taken (function::call_taking).
    qx_impl::any (*call)(const function* f, qx_impl::any* args, std::size_t n) = nullptr;
};

// This copy of the core's hooks.
extern script_call_hooks script_calls;

using callable_function = std::function<qx_impl::any(args_type&)>;

// For tests: calls of script functions take the direct way (true; the default
// unless QX_TEST_NAMES_BY_LOOKUP is set, as for the reference runs) or the
// general one with its argument vector, which the direct way is compared with.
void set_direct_script_calls(bool on) noexcept;

// The handler of a std::function: the one pointer this standard library keeps
// per target type; null for any other library, where nothing is direct.
inline const void* handler_of(const callable_function& f) noexcept {
#if defined(__GLIBCXX__)
    static_assert(sizeof(callable_function) == 32);
    const void* h;
    std::memcpy(&h, reinterpret_cast<const char*>(&f) + 16, sizeof h);
    return h;
#else
    (void)f;
    return nullptr;
#endif
}

// True when the callable holds a script function that script_calls.call runs.
inline bool holds_script_function(const callable& c) noexcept {
    const void* h = handler_of(c.func);
    return h && h == script_calls.handler;
}

// The script function a callable holds, for one that holds_script_function: a
// function is too big for the std::function's own room, so it keeps a pointer
// to it in its first word (checked when the hooks are filled in).
inline const function* script_function_of(const callable_function& f) noexcept {
    const function* p;
    std::memcpy(&p, &f, sizeof p);
    return p;
}

// The call of a callee that holds_script_function, with the arguments at
// arguments (an argument list or none): as runtime_type::parse_fcall.
qx_impl::any call_script(runtime_type& rt, const qx_impl::any& callee, token_base* arguments);

}  // namespace qx
