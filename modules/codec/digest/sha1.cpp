/*
 * Folds 64-byte blocks of input into a five-word SHA-1 state and picks the routine that does it.
 * Both routines share one signature: state, data and a count of whole blocks, not bytes, so
 * padding is up to the caller. The state is updated in place, which lets a message be fed in
 * several calls.
 */
#include <cstdint>

#include "digest/sha.h"

namespace codec {

namespace {
inline std::uint32_t rotate_left(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline std::uint32_t load_be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

void sha1_compress_portable(std::uint32_t* state, const unsigned char* p, std::size_t n) {
    for (; n > 0; --n, p += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(p + 4 * i);
        for (int i = 16; i < 80; ++i) w[i] = rotate_left(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) {
                // Bitwise choice: a 1 bit in b takes the bit of c, a 0 bit takes that of d,
                // without needing ~b.
                f = d ^ (b & (c ^ d));
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (d & (b | c));
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t t = rotate_left(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotate_left(b, 30);
            b = a;
            a = t;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

compress_fn sha1_traits::compress() {
    // The CPU is asked once: a local static is initialised on the first call, even with several
    // threads.
    static const compress_fn chosen = cpu_has_sha() ? sha1_compress_shani : sha1_compress_portable;
    return chosen;
}

}  // namespace codec
