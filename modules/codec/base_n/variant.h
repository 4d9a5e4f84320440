// The six base-N variants as data: one table-driven coder serves them all.
#pragma once
#include <array>
#include <cstdint>

namespace codec {

// Decode table entries that are no symbol value.
inline constexpr std::uint8_t sym_invalid = 0x80;
inline constexpr std::uint8_t sym_padding = 0x81;
inline constexpr std::uint8_t sym_skip = 0x82;

struct base_n_variant {
    const char* family;             // "base32" or "base64", for the messages
    unsigned bits;                  // 5 or 6 bits per symbol
    unsigned block_symbols;         // 8 or 4
    unsigned block_bytes;           // 5 or 3
    const char* alphabet;           // the encoder's symbols
    bool pad_output;                // the encoder pads the last block with '='
    bool padding_required;          // the decoder refuses an unpadded incomplete last block
    std::array<std::uint8_t, 256> decode;  // symbol value, or one of the sym_ marks
};

const base_n_variant& base32_rfc4648();
const base_n_variant& base32_hex();
const base_n_variant& base32_crockford();
const base_n_variant& base64_rfc4648();
const base_n_variant& base64_url();
const base_n_variant& base64_url_unpadded();

}  // namespace codec
