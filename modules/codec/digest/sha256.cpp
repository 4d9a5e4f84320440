/*
 * Runs the SHA-256 compression over whole 64-byte blocks in plain C++, and chooses between that
 * and the SHA-extension routine. Each block is expanded to 64 words, mixed through 64 rounds and
 * added to the eight-word state, which carries over to the next block or call. With a count of
 * zero the state stays as it is.
 */
#include <cstdint>

#include "digest/sha.h"
#include "digest/sha256_constants.h"

namespace codec {

namespace {
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline std::uint32_t read_be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

void sha256_compress_portable(std::uint32_t* state, const unsigned char* p, std::size_t n) {
    for (; n > 0; --n, p += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) w[i] = read_be32(p + 4 * i);
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            const std::uint32_t ch = g ^ (e & (f ^ g));
            const std::uint32_t t1 = h + S1 + ch + sha256_k[i] + w[i];
            const std::uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            // Bitwise majority: set when a and b both are, or when c is and at least one of them
            // is.
            const std::uint32_t maj = (a & b) | (c & (a | b));
            const std::uint32_t t2 = S0 + maj;
            h = g;
            g = f;
            f = e;
            // The shift runs from h downwards, so d still has its old value here; t1 and t2 were
            // taken before it began.
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

compress_fn sha256_traits::compress() {
    static const compress_fn chosen = cpu_has_sha() ? sha256_compress_shani : sha256_compress_portable;
    return chosen;
}

}  // namespace codec
