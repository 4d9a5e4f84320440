// How much of the calling thread's own stack a match may use. Most matches
// recurse a few kilobytes deep and run where they are called; a match that
// recurses deeper moves to the engine's thread with a large stack
// (deep_stack.h). One that would likely move, by the length of its subject, or
// whose expression alone could recurse past what the caller has, starts there:
// moving costs the unwinding of all the recursion made so far.
#pragma once
#include <cstddef>
#include <cstdint>

namespace regex_engine {

// The lowest stack address at which a match over an expression of this many
// states, in a subject of this many characters, may still advance on the
// calling thread; 0 sends it to the large stack. Below the floor stays room for
// the recursion that consumes nothing.
std::uintptr_t calling_floor(std::size_t states, std::size_t subject_length) noexcept;

// Where the calling thread's stack ends for the code that runs on it: the
// lowest address it may use, a fiber's own stack included. The host knows it;
// the engine does not, and until told every match runs on the large stack.
using stack_limit_source = std::uintptr_t (*)() noexcept;
void take_stack_limit_from(stack_limit_source source) noexcept;

// Where matches run; a switch for tests, also read once from the environment
// variable QX_TEST_REGEX_STACK ("big_stack" or "switching").
enum class stack_path {
    automatic,  // on the calling thread where it has room, as above
    big_stack,  // every match on the large stack
    switching,  // every match starts on the calling thread and moves as soon as it recurses a little
};
void set_stack_path(stack_path path) noexcept;
stack_path current_stack_path() noexcept;

}  // namespace regex_engine
