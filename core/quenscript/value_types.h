// Small value types of the core: pointer, range, scope tag, callables.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "quenscript/numeric.h"
#include "quenscript/value_handle.h"

namespace qx {

// A reference value; an empty target is the null pointer, printed "null".
struct pointer {
    qx_impl::any target;
};

struct range_type {
    numeric start;
    numeric stop;
    numeric step;
};

// The scope tag that the reserved words local and global make.
enum class constant_values : std::int32_t { local = 0, global = 1 };

using args_type = std::vector<qx_impl::any>;

// The calls of a callable that are in progress. A function may replace the value
// of the variable it was called through (its holder then goes with the old
// value): the holder waits until the last of those calls ends. A copy is another
// callable, with no calls of its own.
struct call_pins {
    static constexpr std::uint32_t released = std::uint32_t(1) << 31;
    // Calls running; the released bit once the holder was let go meanwhile.
    std::uint32_t state = 0;

    call_pins() noexcept = default;
    call_pins(const call_pins&) noexcept {}
    call_pins& operator=(const call_pins&) noexcept { return *this; }
};

// A callable value: a function object over the argument vector and its kind.
struct callable {
    enum types : std::int32_t {
        plain = 0,
        foldable = 1,
        member_function = 2,
        property = 3,
        regular_only = 4,
    };
    std::function<qx_impl::any(args_type&)> func;
    types kind = plain;
    mutable call_pins pins{};
};
static_assert(sizeof(callable) == sizeof(std::function<qx_impl::any(args_type&)>) + 8);

// The pins of the callable T that h holds. A template, as any::unsafe_val is,
// so that the holder's type is made where the rules of the held type are known.
template <class T>
[[gnu::always_inline]] inline call_pins& pins_held_by(qx_impl::any::baseHolder* h) noexcept {
    return static_cast<qx_impl::any::holder<T>*>(h)->held.pins;
}

// Keeps the holder h of the callable c for one call: a holder let go while
// calls run is killed when the last of them ends. c is the callable h holds:
// only h is kept, so that a call site keeps one word for the call, not two.
struct callable_pin {
    qx_impl::any::baseHolder* h;
    callable_pin(const callable& held, qx_impl::any::baseHolder* holder) noexcept : h(holder) { ++held.pins.state; }
    // The released bit is the sign bit: the end of a call of a holder still
    // held tests only the sign the decrement leaves, the rest is out of line.
    ~callable_pin() {
        call_pins& pins = pins_held_by<callable>(h);
        if (static_cast<std::int32_t>(--pins.state) < 0) [[unlikely]]
            ended_released(pins, h);
    }
    // The end of a call of a holder let go meanwhile: the last one kills it.
    [[gnu::noinline, gnu::cold]] static void ended_released(call_pins& pins, qx_impl::any::baseHolder* h) {
        if (pins.state == call_pins::released) {
            pins.state = 0;
            h->kill();
        }
    }
    callable_pin(const callable_pin&) = delete;
    callable_pin& operator=(const callable_pin&) = delete;
};

// A call site that keeps the holder h of a callable across calls pins it as a
// call does, and lets it go by this: a holder let go meanwhile goes now.
inline void pin_callable_holder(qx_impl::any::baseHolder* h) noexcept { ++pins_held_by<callable>(h).state; }
inline void unpin_callable_holder(qx_impl::any::baseHolder* h) noexcept {
    if (!h) return;
    call_pins& pins = pins_held_by<callable>(h);
    --pins.state;
    callable_pin::ended_released(pins, h);
}

// Runs a callable held in a value, keeping its holder for the whole call.
inline qx_impl::any run_callable(const qx_impl::any& holding, args_type& args) {
    const callable& c = holding.unsafe_val<callable>();
    const callable_pin pin{c, holding.content->data};
    return c.func(args);
}

// A callable bound to an object; calling it passes the object first.
struct object_method {
    qx_impl::any object;
    qx_impl::any method;
    bool foldable = false;
};

// The constant null pointer value: void results and empty returns copy it.
extern const pointer null_pointer_value;

}  // namespace qx
