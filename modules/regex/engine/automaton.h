// What a compiled expression's automaton tells before a match runs.
#pragma once
#include <cstddef>
#include <regex>

namespace regex_engine {

// The number of states. The engine recurses through states that consume
// nothing (alternatives, repeats, groups) without a step between them, so how
// deep that goes is bounded by the state count.
std::size_t automaton_size(const std::regex& re) noexcept;
std::size_t automaton_size(const std::wregex& re) noexcept;

// True when every match has to begin at the start of the subject: the path
// from the start state reaches a `^` before anything that consumes or
// branches, and `^` means the start of the subject alone. A search of such an
// expression need try no other position.
bool anchored_at_start(const std::regex& re) noexcept;
bool anchored_at_start(const std::wregex& re) noexcept;

}  // namespace regex_engine
