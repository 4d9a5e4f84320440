// Encoding and decoding of whole texts in one base-N variant.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "base_n/errors.h"
#include "base_n/variant.h"

namespace codec {

std::string encode(const base_n_variant& v, const void* data, std::size_t size);
inline std::string encode(const base_n_variant& v, std::string_view bytes) {
    return encode(v, bytes.data(), bytes.size());
}

// Throws symbol_error, padding_error or invalid_input_length on malformed text.
std::string decode(const base_n_variant& v, std::string_view text);

// decode without its fast loop over whole blocks: one symbol at a time
// throughout. For tests, which hold the two to the same answers.
std::string decode_symbolwise(const base_n_variant& v, std::string_view text);

}  // namespace codec
