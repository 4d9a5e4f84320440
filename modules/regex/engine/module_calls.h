// Calls into the engine from a module's functions, the regex and the unicode
// module alike: the host's answer to whether this call should stop goes in, the
// engine's two stops come out as the interpreter's errors. The one header of
// the engine that needs the core: only modules include it.
#pragma once
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/calling_stack.h"
#include "engine/step_guard.h"
#include "quenscript/value.h"
#include "type_ext/module/module.h"
#include "type_ext/registry.h"

namespace regex_bind {

// The engine learns from the host where the calling thread's stack ends (a
// fiber's own stack included), as the module is loaded.
[[maybe_unused]] inline const bool host_stack_lent = (regex_engine::take_stack_limit_from(&host_stack_limit), true);

// f receives what the engine polls: call_stopped, true after Ctrl+C or an exit
// request, or once the wait that runs this call on a worker gave up on it.
template <class F>
decltype(auto) call_engine(F&& f) {
    try {
        return std::forward<F>(f)(regex_engine::stop_check(nullptr, &call_stopped));
    } catch (const regex_engine::interrupted&) {
        // On the interpreting thread the interrupt chain takes it as it would
        // before the next statement; a call that a wait runs on a worker leaves
        // the request to the interpreting thread. Either way the call has no result.
        end_stopped_call();
    } catch (const regex_engine::stack_exhausted&) {
        throw qx::runtime_error("Stack overflow.");
    }
}

// An entry index: integers as they are, floats truncated toward zero; a NaN or a
// float beyond the 64-bit range selects no entry (the most negative integer).
inline std::int64_t entry_index(const qx::numeric& n) {
    if (n.is_integer) return n.value.i;
    const long double f = n.value.f;
    if (!(f > -9223372036854775809.0L && f < 9223372036854775808.0L)) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

}  // namespace regex_bind
