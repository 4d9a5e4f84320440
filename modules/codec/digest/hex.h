/*
 * Turns n bytes into a string of 2n digits, empty when n is 0; the byte 0xAF becomes "af".
 */
#pragma once
#include <cstddef>
#include <string>

namespace codec {

// Lowercase hexadecimal, high digit first.
inline std::string to_hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s(2 * n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[2 * i] = digits[bytes[i] >> 4];
        s[2 * i + 1] = digits[bytes[i] & 15];
    }
    return s;
}

}  // namespace codec
