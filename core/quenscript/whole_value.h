// Whole floats read from their bits.
#pragma once
#include <cstdint>
#include <cstring>
#include <limits>

namespace qx {

// The integer a float holds when it is whole and within +-9.2e18, read from the
// x87 format's bits, without the libm rounding or the conversion's control-word
// switches. False for anything else, -0 included.
inline bool whole_value(long double f, std::int64_t& out) noexcept {
    static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10);
    std::uint64_t significand;
    std::uint16_t top;  // sign and biased exponent
    std::memcpy(&significand, &f, sizeof significand);
    std::memcpy(&top, reinterpret_cast<const unsigned char*>(&f) + 8, sizeof top);
    const unsigned exponent = (top & 0x7fffu) - 16383u;  // wraps for |f| < 1
    if (exponent > 62) {
        if (top != 0 || significand != 0) return false;  // only +0 is left
        out = 0;
        return true;
    }
    // |f| = significand / 2^(63 - exponent): whole when no bit below the point
    // is set; a normal number has its top bit set.
    if (!(significand >> 63) || (significand << (exponent + 1)) != 0) return false;
    const auto magnitude = static_cast<std::int64_t>(significand >> (63 - exponent));
    if (magnitude >= 9200000000000000000) return false;
    out = top & 0x8000u ? -magnitude : magnitude;
    return true;
}

}  // namespace qx
