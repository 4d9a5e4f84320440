// Compiling a pattern with the standard engine, on the engine's thread.
#pragma once
#include <atomic>
#include <optional>
#include <regex>
#include <string_view>

#include "deep_stack.h"

namespace regex_engine {

// The standard compiler reads the number of a repeat count ({n,m}) or of a
// back reference (\n) into a long without a limit, which overflows (undefined
// behaviour) at 19 digits. Such a pattern is refused with the engine's own
// error kinds before it is compiled; numbers in plain text and in brackets are
// left alone.
template <class Ch>
void refuse_huge_numbers(std::basic_string_view<Ch> pattern) {
    constexpr std::size_t most_digits = 18;
    auto digits_at = [&](std::size_t i) {
        std::size_t n = 0;
        while (i + n < pattern.size() && pattern[i + n] >= Ch('0') && pattern[i + n] <= Ch('9')) ++n;
        return n;
    };
    bool in_brackets = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Ch c = pattern[i];
        if (c == Ch('\\')) {
            if (!in_brackets && digits_at(i + 1) > most_digits) throw std::regex_error(std::regex_constants::error_backref);
            ++i;
        } else if (in_brackets) {
            if (c == Ch(']')) in_brackets = false;
        } else if (c == Ch('[')) {
            in_brackets = true;
        } else if (c == Ch('{')) {
            const std::size_t low = digits_at(i + 1);
            const std::size_t comma = i + 1 + low;
            if (low > most_digits || (comma < pattern.size() && pattern[comma] == Ch(',') && digits_at(comma + 1) > most_digits))
                throw std::regex_error(std::regex_constants::error_badbrace);
        }
    }
}

// build: the ECMAScript grammar option alone. build_optimize: the optimize option
// alone, which leaves the grammar at its default, ECMAScript, too. The engine's
// regex_error leaves with its own text.
template <class Ch>
std::basic_regex<Ch> compile(std::basic_string_view<Ch> pattern, bool optimize) {
    refuse_huge_numbers(pattern);
    std::optional<std::basic_regex<Ch>> made;
    const auto flags = optimize ? std::regex_constants::optimize : std::regex_constants::ECMAScript;
    run_deep([&] { made.emplace(pattern.data(), pattern.data() + pattern.size(), flags); }, nullptr, true);
    return std::move(*made);
}

}  // namespace regex_engine
