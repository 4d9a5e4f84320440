/*
 * Builds the fixed message texts and hands them up through the base constructors to
 * std::domain_error.
 */
#include "base_n/errors.h"

namespace codec {

namespace {
// Byte 33 gives "[33 '!']"; the byte itself goes in raw, even when it is not printable.
std::string symbol_text(unsigned char c) {
    std::string s = "parse error: character [" + std::to_string(static_cast<unsigned>(c)) + " '";
    s += static_cast<char>(c);
    s += "'] out of bounds";
    return s;
}
}  // namespace

symbol_error::symbol_error(unsigned char c) : parse_error(symbol_text(c)) {}

padding_error::padding_error()
    : invalid_input_length("parse error: codec expects padded input string but padding was invalid") {}

}  // namespace codec
