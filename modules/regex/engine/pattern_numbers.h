// The numbers the standard compiler reads from a pattern: repeat counts ({n},
// {n,}, {n,m}) and back references (\n). It reads each into a long without a
// limit and keeps it as an int, so a number above INT_MAX comes out as its low
// 32 bits (a{4294967297} as a{1}, \4294967297 as \1, a{2147483648} as a
// negative count, which repeats nothing), and from 19 digits the long itself
// overflows. Such a pattern is refused before it is compiled, with the error
// kinds the engine gives for a bad count or reference.
#pragma once
#include <climits>
#include <cstddef>
#include <regex>
#include <string_view>

namespace regex_engine {

namespace pattern_numbers {

template <class Ch>
bool is_digit(Ch c) {
    return c >= Ch('0') && c <= Ch('9');
}

template <class Ch>
bool is_hex_digit(Ch c) {
    return is_digit(c) || (c >= Ch('a') && c <= Ch('f')) || (c >= Ch('A') && c <= Ch('F'));
}

// Reads the digits at i (moving i past them); false when their value does not
// fit an int. Leading zeros add nothing, as in the compiler's arithmetic.
template <class Ch>
bool read_fits(std::basic_string_view<Ch> p, std::size_t& i) {
    long long value = 0;
    bool fits = true;
    for (; i < p.size() && is_digit(p[i]); ++i) {
        if (fits) value = value * 10 + (p[i] - Ch('0'));
        if (value > INT_MAX) fits = false;
    }
    return fits;
}

}  // namespace pattern_numbers

// Walks the pattern as the engine's ECMAScript scanner does, so that digits and
// braces that the scanner takes as text stay text: after a backslash, inside a
// bracket expression and its [:name:] parts. Where the scanner would fail, the
// walk stops and leaves the error to the engine.
template <class Ch>
void refuse_misread_numbers(std::basic_string_view<Ch> p) {
    using namespace pattern_numbers;
    bool in_brackets = false;
    std::size_t i = 0;
    while (i < p.size()) {
        const Ch c = p[i++];
        if (c == Ch('\\')) {
            if (i == p.size()) return;
            const Ch e = p[i++];
            if (e == Ch('c')) {
                // \c takes the next character whatever it is.
                if (i == p.size()) return;
                ++i;
            } else if (e == Ch('x') || e == Ch('u')) {
                for (std::size_t n = e == Ch('x') ? 2 : 4; n > 0; --n, ++i)
                    if (i == p.size() || !is_hex_digit(p[i])) return;
            } else if (is_digit(e) && e != Ch('0')) {
                // A back reference takes every digit after it; \0 is the null
                // character and the digits after it are text.
                --i;
                if (!read_fits(p, i) && !in_brackets) throw std::regex_error(std::regex_constants::error_backref);
            }
        } else if (in_brackets) {
            if (c == Ch(']')) {
                in_brackets = false;
            } else if (c == Ch('[') && i < p.size() &&
                       (p[i] == Ch('.') || p[i] == Ch(':') || p[i] == Ch('='))) {
                // [.x.], [:name:] or [=x=]: everything up to the same mark and "]".
                const Ch mark = p[i++];
                while (i < p.size() && p[i] != mark) ++i;
                if (i + 1 >= p.size() || p[i + 1] != Ch(']')) return;
                i += 2;
            }
        } else if (c == Ch('[')) {
            in_brackets = true;
        } else if (c == Ch('{')) {
            if (!read_fits(p, i)) throw std::regex_error(std::regex_constants::error_badbrace);
            if (i < p.size() && p[i] == Ch(',')) {
                ++i;
                if (!read_fits(p, i)) throw std::regex_error(std::regex_constants::error_badbrace);
            }
            if (i == p.size() || p[i] != Ch('}')) return;
            ++i;
        }
    }
}

}  // namespace regex_engine
