#include <cstdint>
#include <stdexcept>

#include "charset/charset.h"
#include "charset/utf8_codec.h"
#include "ctype/wide_ctype.h"

namespace codecvt_impl {
namespace {

std::uint32_t value(wchar_t u) noexcept { return static_cast<std::uint32_t>(u); }

[[noreturn, gnu::cold]] void unit_does_not_fit() { throw std::range_error("wstring_convert::to_bytes"); }

}  // namespace

bool plain_identifier(wchar_t unit) noexcept { return value(unit) == 0x5F || wide_ctype::isalnum(unit); }

// --- ascii ------------------------------------------------------------------

std::wstring ascii::local2wide(const std::string& text) {
    std::wstring out(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = unit_of_byte(text[i]);
    return out;
}

std::string ascii::wide2local(const std::wstring& text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint32_t u = value(text[i]);
        // Only what local2wide gives back unchanged: 0x00 to 0x7F, and the bytes
        // 0x80 to 0xFF as it reads them (sign-extended). A unit 0x80 to 0xFF would
        // come back as another unit, any other would lose its high byte.
        if (u > 0x7F && (u < 0xFF80 || u > 0xFFFF)) unit_does_not_fit();
        out[i] = static_cast<char>(u & 0xFF);
    }
    return out;
}

bool ascii::is_identifier(wchar_t unit) { return plain_identifier(unit); }

// --- utf8 -------------------------------------------------------------------

std::wstring utf8::local2wide(const std::string& text) { return utf8_decode(text); }
std::string utf8::wide2local(const std::wstring& text) { return utf8_encode(text); }

bool utf8::is_identifier(wchar_t unit) {
    const std::uint32_t u = value(unit);
    if (u > 0x7F) return (u >= 0x4E00 && u <= 0x9FEF) || u == 0x3007;
    return plain_identifier(unit);
}

// --- gbk --------------------------------------------------------------------

std::wstring gbk::local2wide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        const unsigned b = *p++;
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            continue;
        }
        // Whatever follows a lead byte is its trail byte.
        if (p == end) throw bad_encoding();
        out.push_back(static_cast<wchar_t>((b << 8) | *p++));
    }
    return out;
}

std::string gbk::wide2local(const std::wstring& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const wchar_t unit : text) {
        const std::uint32_t u = value(unit);
        if (u >= 0x8000) {
            if (u > 0xFFFF) unit_does_not_fit();
            out.push_back(static_cast<char>(u >> 8));
            out.push_back(static_cast<char>(u & 0xFF));
        } else {
            // One byte from 0x80 up would be read back as a lead byte, taking the
            // next byte with it; above 0xFF the high byte would be lost.
            if (u > 0x7F) unit_does_not_fit();
            out.push_back(static_cast<char>(u));
        }
    }
    return out;
}

bool gbk::is_identifier(wchar_t unit) {
    const std::uint32_t u = value(unit);
    if (u >= 0x8000)
        return (u >= 0xB0A1 && u <= 0xF7FE) || (u >= 0x8140 && u <= 0xA0FE) || (u >= 0xAA40 && u <= 0xFEA0) ||
               u == 0xA996;
    return plain_identifier(unit);
}

}  // namespace codecvt_impl
