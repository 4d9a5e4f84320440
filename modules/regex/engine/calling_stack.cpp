#include "calling_stack.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "step_guard.h"

namespace regex_engine {
namespace {

// The most of the calling thread's stack a match uses before it moves: a line
// of text needs tens of kilobytes, a long subject megabytes.
constexpr std::uintptr_t caller_share = std::uintptr_t{1} << 20;
// Under the switch for tests: little enough that most matches move mid-way.
constexpr std::uintptr_t switching_share = std::uintptr_t{8} << 10;
// The frames between the caller and the engine's first step, and those the
// engine calls between two steps (a character class's matcher, say).
constexpr std::uintptr_t entry_frames = std::uintptr_t{16} << 10;
// Less room than this above the floor and the match starts on the large stack.
constexpr std::uintptr_t least_room = std::uintptr_t{16} << 10;
// Recursion a match may need per character of its subject, for the guess
// whether it would move: a repeated character class takes about 230 bytes, a
// repeated group about 500, a search for a word next to nothing. Guessed low,
// a move unwinds what was made (a millisecond per 100 KiB); guessed high, a
// match takes a trip to the large stack (tens of microseconds).
constexpr std::uintptr_t likely_bytes_per_character = 512;
// Stack the engine may take per state of the expression between two advances:
// measured at most about 330 bytes in an optimized build (nested repeats that
// match nothing); the sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uintptr_t bytes_per_state = 4096;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::uintptr_t bytes_per_state = 4096;
#else
constexpr std::uintptr_t bytes_per_state = 768;
#endif
#else
constexpr std::uintptr_t bytes_per_state = 768;
#endif
// Beyond what the engine accepts (100000): such an expression does not compile.
constexpr std::size_t most_states = 1u << 20;

std::atomic<stack_limit_source> limit_source{nullptr};

stack_path from_environment() noexcept {
    const char* v = std::getenv("QX_TEST_REGEX_STACK");
    if (v && std::strcmp(v, "big_stack") == 0) return stack_path::big_stack;
    if (v && std::strcmp(v, "switching") == 0) return stack_path::switching;
    return stack_path::automatic;
}

std::atomic<stack_path>& chosen_path() noexcept {
    static std::atomic<stack_path> path{from_environment()};
    return path;
}

}  // namespace

void set_stack_path(stack_path path) noexcept { chosen_path().store(path, std::memory_order_relaxed); }
stack_path current_stack_path() noexcept { return chosen_path().load(std::memory_order_relaxed); }

void take_stack_limit_from(stack_limit_source source) noexcept { limit_source.store(source, std::memory_order_relaxed); }

std::uintptr_t calling_floor(std::size_t states, std::size_t subject_length) noexcept {
    const stack_path path = current_stack_path();
    const stack_limit_source source = limit_source.load(std::memory_order_relaxed);
    if (path == stack_path::big_stack || states > most_states || !source) return 0;
    const std::uintptr_t here = stack_here();
    // The lowest address the match may touch, its recursion between steps included.
    const std::uintptr_t limit = source();
    if (limit >= here) return 0;
    const std::uintptr_t share = path == stack_path::switching ? switching_share : caller_share;
    std::uintptr_t floor = limit + states * bytes_per_state + entry_frames;
    if (here > share && here - share > floor) floor = here - share;
    if (floor >= here) return 0;
    if (path == stack_path::switching) return floor;
    const std::uintptr_t room = here - floor;
    if (room < least_room || subject_length > room / likely_bytes_per_character) return 0;
    return floor;
}

}  // namespace regex_engine
