#include "charset/utf8_codec.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>

namespace codecvt_impl {
namespace {

[[noreturn, gnu::cold]] void bad_bytes() { throw std::range_error("wstring_convert::from_bytes"); }
[[noreturn, gnu::cold]] void bad_units() { throw std::range_error("wstring_convert::to_bytes"); }

// A large result is written once from start to end: huge pages make that one
// fault per 2 MiB instead of one per page. Only a hint; failure changes nothing.
void prefer_huge_pages(void* data, std::size_t bytes) noexcept {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    if (bytes < 4 * huge) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto stop = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (stop > start) ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
}

bool continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

std::uint64_t load8(const unsigned char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

}  // namespace

// Both directions convert into a small buffer and append it: the result is
// reserved for the largest size it can take, so its pages are touched once, by
// the copy, and never cleared first.
constexpr std::size_t chunk = 4096;

std::wstring utf8_decode(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::wstring out;
    out.reserve(bytes.size());
    prefer_huge_pages(out.data(), out.capacity() * sizeof(wchar_t));
    wchar_t buf[chunk];
    std::size_t n = 0;
    while (p != end) {
        if (n > chunk - 16) {
            out.append(buf, n);
            n = 0;
        }
        // ASCII eight bytes at a time: a whole word, or the bytes before its
        // first one that is not ASCII.
        if (end - p >= 8) {
            const std::uint64_t high = load8(p) & 0x8080808080808080ull;
            const int ascii = high ? __builtin_ctzll(high) / 8 : 8;
            for (int i = 0; i < 8; ++i) buf[n + i] = static_cast<wchar_t>(p[i]);
            n += static_cast<std::size_t>(ascii);
            p += ascii;
            if (ascii == 8) continue;
        }
        const unsigned b = *p;
        if (b < 0x80) {
            buf[n++] = static_cast<wchar_t>(b);
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || !continuation(p[1])) bad_bytes();
            buf[n++] = static_cast<wchar_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (end - p < 3 || !continuation(p[1]) || !continuation(p[2])) bad_bytes();
            if (b == 0xE0 && p[1] < 0xA0) bad_bytes();  // overlong
            if (b == 0xED && p[1] >= 0xA0) bad_bytes();  // a surrogate
            buf[n++] = static_cast<wchar_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            bad_bytes();
        }
    }
    out.append(buf, n);
    return out;
}

std::string utf8_encode(std::wstring_view units) {
    std::string out;
    out.reserve(units.size() * 3);
    prefer_huge_pages(out.data(), out.capacity());
    unsigned char buf[chunk];
    std::size_t n = 0;
    for (const wchar_t u : units) {
        if (n > chunk - 3) {
            out.append(reinterpret_cast<const char*>(buf), n);
            n = 0;
        }
        const auto c = static_cast<std::uint32_t>(u);
        if (c < 0x80) {
            buf[n++] = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            buf[n] = static_cast<unsigned char>(0xC0 | (c >> 6));
            buf[n + 1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            n += 2;
        } else {
            if ((c >= 0xD800 && c <= 0xDFFF) || c > 0xFFFF) bad_units();
            buf[n] = static_cast<unsigned char>(0xE0 | (c >> 12));
            buf[n + 1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            buf[n + 2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            n += 3;
        }
    }
    out.append(reinterpret_cast<const char*>(buf), n);
    return out;
}

}  // namespace codecvt_impl
