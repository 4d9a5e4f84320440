// Compiling a pattern with the standard engine, on the engine's thread.
#pragma once
#include <optional>
#include <regex>
#include <string_view>

#include "deep_stack.h"
#include "pattern_numbers.h"

namespace regex_engine {

// build: the ECMAScript grammar option alone. build_optimize: the optimize option
// alone, which leaves the grammar at its default, ECMAScript, too. The engine's
// regex_error leaves with its own text.
template <class Ch>
std::basic_regex<Ch> compile(std::basic_string_view<Ch> pattern, bool optimize) {
    refuse_misread_numbers(pattern);
    std::optional<std::basic_regex<Ch>> made;
    const auto flags = optimize ? std::regex_constants::optimize : std::regex_constants::ECMAScript;
    run_deep([&] { made.emplace(pattern.data(), pattern.data() + pattern.size(), flags); }, stop_check());
    return std::move(*made);
}

}  // namespace regex_engine
