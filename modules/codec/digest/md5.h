// MD5 (RFC 1321).
#pragma once
#include "digest/block_digest.h"

namespace codec {

// getHash writes four bytes per state word, so digest_bytes must be 4 * words, here 16. Both the
// message length and the digest go out low byte first.
struct md5_traits {
    static constexpr std::size_t words = 4;
    static constexpr std::size_t digest_bytes = 16;
    static constexpr bool big_endian = false;
    static constexpr std::uint32_t initial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    static compress_fn compress();
};

class MD5 : public block_digest<md5_traits> {};

void md5_compress(std::uint32_t* state, const unsigned char* blocks, std::size_t n);

}  // namespace codec
