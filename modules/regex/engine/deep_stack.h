// The standard engine's recursion grows with the length of what one match
// attempt consumes (about 600 bytes per character for "(a|b)*"), and its
// compiler recurses per pattern atom. Both run on one thread with a large stack,
// reserved but touched only as far as a match goes; steps check a floor kept
// well above its end (step_guard.h), so running out ends the match with
// stack_exhausted instead of a crash.
#pragma once
#include <atomic>
#include <functional>

namespace regex_engine {

// Runs job on the engine's thread and waits for it; rethrows what job threw.
// Callers on several threads take turns. interrupt (may be null) is polled
// during matching. A job that recursed without stepping (compiling) says so with
// touches_unseen, so that the stack it touched is given back.
void run_deep(const std::function<void()>& job, const std::atomic<bool>* interrupt, bool touches_unseen = false);

// Size of the stack the engine's thread was given, 0 before the first job.
std::size_t deep_stack_size() noexcept;

}  // namespace regex_engine
