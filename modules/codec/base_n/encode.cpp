// Encoding: whole blocks straight from the symbol table, then the last
// incomplete block with its padding.
#include <cstdint>
#include <cstring>

#include "base_n/base_n.h"
#include "base_n/large_buffer.h"

namespace codec {

namespace {

// Must equal exactly what encode writes, since the string is never trimmed afterwards. Four bytes
// in base32 make a rest of 4: padded, that takes a whole block of 8 symbols; unpadded, (32 + 4) /
// 5 = 7.
std::size_t encoded_size(const base_n_variant& v, std::size_t n) {
    const std::size_t full = n / v.block_bytes;
    const std::size_t rest = n % v.block_bytes;
    std::size_t size = full * v.block_symbols;
    if (rest) size += v.pad_output ? v.block_symbols : (rest * 8 + v.bits - 1) / v.bits;
    return size;
}

char* encode_base64_blocks(const char* a, const unsigned char* in, std::size_t blocks, char* out) {
    for (std::size_t b = 0; b < blocks; ++b, in += 3, out += 4) {
        // Three bytes make 24 bits, so the top symbol needs no mask: "Man" is 0x4D616E, which
        // splits into 19, 22, 5, 46 and gives "TWFu".
        const std::uint32_t x = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
        out[0] = a[x >> 18];
        out[1] = a[(x >> 12) & 63];
        out[2] = a[(x >> 6) & 63];
        out[3] = a[x & 63];
    }
    return out;
}

char* encode_base32_blocks(const char* a, const unsigned char* in, std::size_t blocks, char* out) {
    for (std::size_t b = 0; b < blocks; ++b, in += 5, out += 8) {
        std::uint64_t x = 0;
        for (int i = 0; i < 5; ++i) x = x << 8 | in[i];
        // Filled from the last symbol backwards, because the lowest five of the 40 bits belong to
        // it.
        for (int i = 7; i >= 0; --i, x >>= 5) out[i] = a[x & 31];
    }
    return out;
}

}  // namespace

std::string encode(const base_n_variant& v, const void* data, std::size_t size) {
    std::string text;
    // Sized before the pointer is taken, since growing the string may move its memory.
    resize_large(text, encoded_size(v, size));
    const auto* in = static_cast<const unsigned char*>(data);
    char* out = text.data();
    const std::size_t blocks = size / v.block_bytes;
    out = v.bits == 6 ? encode_base64_blocks(v.alphabet, in, blocks, out)
                      : encode_base32_blocks(v.alphabet, in, blocks, out);
    in += blocks * v.block_bytes;
    const std::size_t rest = size - blocks * v.block_bytes;
    if (rest) {
        // The rest's bits, left-aligned in whole symbols.
        std::uint64_t x = 0;
        for (std::size_t i = 0; i < rest; ++i) x = x << 8 | in[i];
        const std::size_t symbols = (rest * 8 + v.bits - 1) / v.bits;
        // Zero bits fill up the last symbol. In base64 the single byte 0x4D needs 2 symbols, so it
        // shifts by 12 - 8 = 4 to 0x4D0, giving 19 and 16: "TQ", then "==" if padded.
        x <<= symbols * v.bits - rest * 8;
        for (std::size_t i = symbols; i-- > 0; x >>= v.bits) out[i] = v.alphabet[x & ((1u << v.bits) - 1)];
        out += symbols;
        if (v.pad_output) out = static_cast<char*>(std::memset(out, '=', v.block_symbols - symbols)) + (v.block_symbols - symbols);
    }
    return text;
}

}  // namespace codec
