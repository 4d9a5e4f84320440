// CRC-32 by folding with carry-less multiplication, 64 bytes per step, where
// the processor has PCLMULQDQ (asked at run time). The constants are the
// powers of x modulo the reflected polynomial that the folding needs, and the
// polynomial with its Barrett quotient for the final reduction.
#include <cpuid.h>
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "digest/crc32_clmul.h"

#define QX_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

namespace codec {

bool cpu_has_clmul() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & bit_PCLMUL) && (c & bit_SSE4_1);
}

namespace {
// a folded forward by the distance in k, into next.
QX_CLMUL_TARGET inline __m128i fold(__m128i a, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), next), lo);
}
}  // namespace

QX_CLMUL_TARGET std::uint32_t crc32_clmul(std::uint32_t reg, const unsigned char* p, std::size_t n) {
    alignas(16) static constexpr std::uint64_t k1k2[2] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static constexpr std::uint64_t k3k4[2] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static constexpr std::uint64_t k5k0[2] = {0x0163cd6124, 0x0000000000};
    alignas(16) static constexpr std::uint64_t poly[2] = {0x01db710641, 0x01f7011641};
    const auto load = [](const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold(x1, x0, load(p));
        x2 = fold(x2, x0, load(p + 16));
        x3 = fold(x3, x0, load(p + 32));
        x4 = fold(x4, x0, load(p + 48));
    }
    // Four lanes into one.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold(x1, x0, x2);
    x1 = fold(x1, x0, x3);
    x1 = fold(x1, x0, x4);
    for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, x0, load(p));

    // 128 bits to 64, then the Barrett reduction to 32.
    __m128i t = _mm_clmulepi64_si128(x1, x0, 0x10);
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), x0, 0x00), t);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), x0, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), x0, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

}  // namespace codec
