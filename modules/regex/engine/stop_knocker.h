// Polling for a stop costs a match nothing between polls: a thread of the
// engine's own raises the check floor of every match in progress every few
// milliseconds (step_guard.h's knocked), and the shared floor that every check
// reads first, so that the match's next check takes the slow path and polls
// there. A counter of steps would store on every
// comparison, which costs the engine more than half again. The thread sleeps
// once no match has run for a while.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace regex_engine {

// Announces a match's check floor, which the shared floor (step_guard.h) then
// covers; floor is its value now. Returns its slot, for no_more_knocks.
std::size_t knocks_for(std::atomic<std::uintptr_t>& check_floor, std::uintptr_t floor) noexcept;
// Ends the announcement; no knock reaches the floor after this returns.
void no_more_knocks(std::size_t slot, std::atomic<std::uintptr_t>& check_floor) noexcept;
// A match took the knock on its check floor: the shared floor comes down once
// no other knock waits.
void knock_taken() noexcept;

}  // namespace regex_engine
