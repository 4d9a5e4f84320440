#include "charset/utf8_codec.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace codecvt_impl {
namespace {

[[noreturn, gnu::cold]] void bad_bytes() { throw std::range_error("wstring_convert::from_bytes"); }
[[noreturn, gnu::cold]] void bad_units() { throw std::range_error("wstring_convert::to_bytes"); }

bool continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

std::uint64_t load8(const unsigned char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

}  // namespace

std::wstring utf8_decode(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    // Every unit starts at a byte that is no continuation byte: the output never
    // holds more units than there are such bytes.
    std::size_t leads = 0;
    for (const auto* q = p; q != end; ++q) leads += !continuation(*q);
    std::wstring out(leads, L'\0');
    wchar_t* o = out.data();
    while (p != end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            const std::uint64_t w = load8(p);
            if (w & 0x8080808080808080ull) break;
            for (int i = 0; i < 8; ++i) o[i] = static_cast<wchar_t>(p[i]);
            o += 8;
            p += 8;
        }
        if (p == end) break;
        const unsigned b = *p;
        if (b < 0x80) {
            *o++ = static_cast<wchar_t>(b);
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || !continuation(p[1])) bad_bytes();
            *o++ = static_cast<wchar_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (end - p < 3 || !continuation(p[1]) || !continuation(p[2])) bad_bytes();
            if (b == 0xE0 && p[1] < 0xA0) bad_bytes();  // overlong
            if (b == 0xED && p[1] >= 0xA0) bad_bytes();  // a surrogate
            *o++ = static_cast<wchar_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            bad_bytes();
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::string utf8_encode(std::wstring_view units) {
    std::size_t size = 0;
    for (const wchar_t u : units) {
        const auto c = static_cast<std::uint32_t>(u);
        size += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    std::string out(size, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    for (const wchar_t u : units) {
        const auto c = static_cast<std::uint32_t>(u);
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            o += 2;
        } else {
            if ((c >= 0xD800 && c <= 0xDFFF) || c > 0xFFFF) bad_units();
            o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            o += 3;
        }
    }
    return out;
}

}  // namespace codecvt_impl
