// The standard engine's recursion grows with the length of what one match
// attempt consumes (about 500 bytes per character for "(a|b)*"), and its
// compiler recurses per pattern atom. What outgrows the caller's stack
// (calling_stack.h) runs on one thread with a large stack, reserved but touched
// only as far as a match goes; steps check a floor kept well above its end
// (step_guard.h), so running out ends the match with stack_exhausted instead
// of a crash.
#pragma once
#include <cstddef>
#include <functional>

#include "step_guard.h"

namespace regex_engine {

// Runs job on the engine's thread and waits for it; rethrows what job threw.
// Callers on several threads take turns. The job polls stop's flag; the caller,
// while it waits, asks stop's question and cancels the job when it says so.
void run_deep(const std::function<void()>& job, const stop_check& stop);

// Size of the stack the engine's thread was given, 0 before the first job.
std::size_t deep_stack_size() noexcept;

// Jobs the engine's thread has run, for tests that follow where matches go.
std::size_t deep_jobs() noexcept;

}  // namespace regex_engine
