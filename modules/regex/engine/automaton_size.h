// The number of states of a compiled expression. The engine recurses through
// states that consume nothing (alternatives, repeats, groups) without a step
// between them, so how deep that goes is bounded by the state count.
#pragma once
#include <cstddef>
#include <regex>

namespace regex_engine {

std::size_t automaton_size(const std::regex& re) noexcept;
std::size_t automaton_size(const std::wregex& re) noexcept;

}  // namespace regex_engine
