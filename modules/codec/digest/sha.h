// SHA-1 and SHA-256 (FIPS 180-4). The compression uses the processor's SHA
// instructions when it has them (asked once, at run time) and portable code
// otherwise; both stay reachable for tests.
#pragma once
#include "digest/block_digest.h"

namespace codec {

struct sha1_traits {
    static constexpr std::size_t words = 5;
    static constexpr std::size_t digest_bytes = 20;
    static constexpr bool big_endian = true;
    static constexpr std::uint32_t initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    static compress_fn compress();
};

struct sha256_traits {
    static constexpr std::size_t words = 8;
    static constexpr std::size_t digest_bytes = 32;
    static constexpr bool big_endian = true;
    static constexpr std::uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    static compress_fn compress();
};

class SHA1 : public block_digest<sha1_traits> {};
class SHA256 : public block_digest<sha256_traits> {};

void sha1_compress_portable(std::uint32_t* state, const unsigned char* blocks, std::size_t n);
void sha256_compress_portable(std::uint32_t* state, const unsigned char* blocks, std::size_t n);

// True when the processor has the SHA extensions (and the SSE levels they need).
bool cpu_has_sha();
// Callable only when cpu_has_sha().
void sha1_compress_shani(std::uint32_t* state, const unsigned char* blocks, std::size_t n);
void sha256_compress_shani(std::uint32_t* state, const unsigned char* blocks, std::size_t n);

}  // namespace codec
