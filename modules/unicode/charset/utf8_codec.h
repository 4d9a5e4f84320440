// The UTF-8 converter of the utf8 charset, our own: the standard one is
// deprecated and, with a 32-bit wchar_t, yields code points above U+FFFF.
#pragma once
#include <string>
#include <string_view>

namespace codecvt_impl {

// Valid UTF-8 of code points U+0000 to U+FFFF (no overlong forms, no encoded
// surrogates, no four-byte forms) to one unit each; anything else, a sequence
// cut off by the end included, raises std::range_error "wstring_convert::from_bytes".
std::wstring utf8_decode(std::string_view bytes);

// Units to UTF-8 in one to three bytes; a surrogate unit (0xD800 to 0xDFFF) or a
// value above 0xFFFF raises std::range_error "wstring_convert::to_bytes".
std::string utf8_encode(std::wstring_view units);

}  // namespace codecvt_impl
