// Text equality for hash probes, where keys are mostly a few bytes long: up to
// 16 bytes compare as two overlapping words each, without the call to memcmp
// that std::string's == makes for any length.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qx_impl {

inline bool texts_equal(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    auto word = [](const char* s, auto zero) {
        decltype(zero) w;
        std::memcpy(&w, s, sizeof w);
        return w;
    };
    if (n >= 8) {
        if (n > 16) return std::memcmp(p, q, n) == 0;
        const std::uint64_t z = 0;
        return ((word(p, z) ^ word(q, z)) | (word(p + n - 8, z) ^ word(q + n - 8, z))) == 0;
    }
    if (n >= 4) {
        const std::uint32_t z = 0;
        return ((word(p, z) ^ word(q, z)) | (word(p + n - 4, z) ^ word(q + n - 4, z))) == 0;
    }
    // 0 to 3 bytes: the first, the middle and the last cover them all.
    return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
}

}  // namespace qx_impl
