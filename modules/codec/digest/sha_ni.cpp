// SHA-1 and SHA-256 compression with the SHA extensions. Compiled for those
// instructions function by function, so the rest of the library still runs on
// any x86-64; cpu_has_sha() decides whether these may be called.
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

#include "digest/sha.h"
#include "digest/sha256_constants.h"

// The intrinsics can be inlined only into functions that enable their instruction sets, so the
// small helpers carry this as well as the two entry points.
#define QX_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace codec {

// Needs three features, as the routines also use SSSE3 shuffles and SSE4.1 blends and extracts.
// The first two bits are taken out of c before the leaf 7 query overwrites it; a CPU without
// either leaf gives false.
bool cpu_has_sha() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & bit_SSSE3, sse41 = c & bit_SSE4_1;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & bit_SHA);
}

namespace {

// The round function is an immediate operand of the instruction, so it has to be a template
// argument.
template <int F>
QX_SHA_TARGET inline __m128i sha1_rounds(__m128i abcd, __m128i e) {
    return _mm_sha1rnds4_epu32(abcd, e, F);
}

QX_SHA_TARGET inline __m128i sha1_rounds(int group, __m128i abcd, __m128i e) {
    // Twenty rounds share a function and a group is four rounds, hence five groups each: group 7,
    // rounds 28 to 31, gives 7 / 5 = 1.
    switch (group / 5) {
        case 0: return sha1_rounds<0>(abcd, e);
        case 1: return sha1_rounds<1>(abcd, e);
        case 2: return sha1_rounds<2>(abcd, e);
        default: return sha1_rounds<3>(abcd, e);
    }
}

}  // namespace

QX_SHA_TARGET void sha1_compress_shani(std::uint32_t* state, const unsigned char* p, std::size_t n) {
    // Reverses all 16 bytes, which both decodes the big-endian words and puts the earliest one in
    // the top lane, where the SHA-1 instructions expect it.
    const __m128i mask = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; n > 0; --n, p += 64) {
        const __m128i abcd_save = abcd, e_save = e0;
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), mask);
        __m128i hold = abcd;
#pragma GCC unroll 20
        for (int g = 0; g < 20; ++g) {
            if (g >= 4)
                w[g & 3] = _mm_sha1msg2_epu32(
                    _mm_xor_si128(_mm_sha1msg1_epu32(w[g & 3], w[(g + 1) & 3]), w[(g + 2) & 3]), w[(g + 3) & 3]);
            // Four rounds on, e is the a of the previous group's start rotated by 30. hold keeps
            // that a, and sha1nexte rotates it and adds it to the top word; only group 0 takes e
            // from the state.
            const __m128i e = g == 0 ? _mm_add_epi32(e0, w[0]) : _mm_sha1nexte_epu32(hold, w[g & 3]);
            hold = abcd;
            abcd = sha1_rounds(g, abcd, e);
        }
        e0 = _mm_sha1nexte_epu32(hold, e_save);
        abcd = _mm_add_epi32(abcd, abcd_save);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

QX_SHA_TARGET void sha256_compress_shani(std::uint32_t* state, const unsigned char* p, std::size_t n) {
    // Reverses bytes within each word only: here the earliest word stays in the lowest lane.
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);  // CDAB
    __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);  // EFGH
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);     // ABEF
    s1 = _mm_blend_epi16(s1, tmp, 0xF0);          // CDGH
    for (; n > 0; --n, p += 64) {
        const __m128i abef_save = s0, cdgh_save = s1;
        __m128i w[4];
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            // Later groups overwrite the oldest of four vectors. For g = 4, msg1 covers words 0 to
            // 4, the alignr supplies words 9 to 12 (the w[i - 7] term) and msg2 adds the part from
            // w[i - 2].
            if (g < 4)
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), mask);
            else
                w[g & 3] = _mm_sha256msg2_epu32(
                    _mm_add_epi32(_mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]),
                                  _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4)),
                    w[(g + 3) & 3]);
            __m128i msg = _mm_add_epi32(w[g & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha256_k + 4 * g)));
            // Two rounds turn the old ABEF into the new CDGH, so only one vector is computed and
            // s0 and s1 swap roles; the second call swaps them back.
            s1 = _mm_sha256rnds2_epu32(s1, s0, msg);
            // The instruction reads the two low words, so the upper two are moved down for the
            // next two rounds.
            msg = _mm_shuffle_epi32(msg, 0x0E);
            s0 = _mm_sha256rnds2_epu32(s0, s1, msg);
        }
        s0 = _mm_add_epi32(s0, abef_save);
        s1 = _mm_add_epi32(s1, cdgh_save);
    }
    tmp = _mm_shuffle_epi32(s0, 0x1B);            // FEBA
    s1 = _mm_shuffle_epi32(s1, 0xB1);             // DCHG
    s0 = _mm_blend_epi16(tmp, s1, 0xF0);          // DCBA
    s1 = _mm_alignr_epi8(s1, tmp, 8);             // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), s1);
}

}  // namespace codec
