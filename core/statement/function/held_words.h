// Reading a callable's std::function by its words. target() asks the wrapper's
// manager (one per held type) through a call; a call site instead compares the
// manager's word and reads the function from the first word. Which words to
// read is learnt from a probe at start-up (manager_if_first), trusted only if
// the probe reads what target() gives; else no manager matches.
#pragma once
#include <cstdint>
#include <cstring>

#include "quenscript/value_types.h"
#include "statement/function/function.h"

namespace qx::held_words {

using function_wrapper = decltype(callable::func);
inline constexpr std::size_t manager_word = 2;
static_assert(sizeof(function_wrapper) == 4 * sizeof(void*));
// No manager, not even an empty wrapper's null, and no vtable has this value:
// what a word that was not learnt holds.
inline constexpr std::uintptr_t unknown = 1;

template <class T>
[[gnu::always_inline]] inline std::uintptr_t word_of(const T& object, std::size_t i) noexcept {
    std::uintptr_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&object) + i * sizeof v, sizeof v);
    return v;
}

// The probe w's manager word when its first word is first, what target() gives
// for it; else unknown.
inline std::uintptr_t manager_if_first(const function_wrapper& w, const void* first) noexcept {
    return first && word_of(w, 0) == reinterpret_cast<std::uintptr_t>(first) ? word_of(w, manager_word) : unknown;
}

// Whether a function runs with one of this core's routines (a script function).
[[gnu::always_inline]] inline bool script_routine(function::call_routine r) noexcept {
    return r == function::call_rr || r == function::call_rl || r == function::call_el || r == function::call_vv;
}

}  // namespace qx::held_words
