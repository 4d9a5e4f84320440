// The standard engine recurses once per character it consumes and offers no
// hook of its own. Every step of the subject iterator (checked_iterator.h) comes
// through here, so a match can be stopped cleanly, by an exception that the
// engine unwinds like any other, when the stack runs low or Ctrl+C was pressed.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>

namespace regex_engine {

// The match needed more stack than the engine's thread has.
struct stack_exhausted : std::exception {
    const char* what() const noexcept override { return "Stack overflow."; }
};

// The interrupt flag was raised while the engine ran.
struct interrupted : std::exception {
    const char* what() const noexcept override { return "Interrupted."; }
};

struct step_budget {
    // Lowest frame address a step may run at; 0 lets every step pass.
    std::uintptr_t floor = 0;
    // Polled every few thousand steps; may be null.
    const std::atomic<bool>* interrupt = nullptr;
    std::uint32_t countdown = 0;
    // Lowest frame address seen at a poll, to give touched stack back afterwards.
    std::uintptr_t deepest = UINTPTR_MAX;
};

// One per thread: each thread that matches counts its own steps.
inline thread_local step_budget budget;

inline constexpr std::uint32_t poll_interval = 1u << 14;

[[noreturn, gnu::cold]] void throw_stack_exhausted();
[[gnu::cold]] void poll_interrupt();

// A step that consumes nothing: the poll alone.
inline void tick() {
    if (--budget.countdown == 0) [[unlikely]]
        poll_interrupt();
}

inline void step() {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here < budget.floor) [[unlikely]]
        throw_stack_exhausted();
    if (--budget.countdown == 0) [[unlikely]]
        poll_interrupt();
}

}  // namespace regex_engine
