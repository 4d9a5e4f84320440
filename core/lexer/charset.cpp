/*
 * Translates source bytes into 32-bit characters for the lexer, and token text back into bytes.
 * The lexer takes a converter from get, widens a whole line, classifies its characters, then
 * narrows the pieces it keeps. The wide numbers mean something different in each encoding: code
 * points in utf8, two packed bytes in gbk, sign-extended bytes in ascii. Text must therefore go
 * back through the converter that widened it. Malformed input is reported by exceptions, which the
 * line reader turns into positioned errors.
 */
#include "lexer/charset.h"

#include <stdexcept>

#include "lexer/lexer.h"
#include "quenscript/errors.h"

namespace qx::codecvt {

namespace {

// Lets utf8 and gbk refuse signal characters before their own ranges are tried, so a signal ends
// an identifier.
bool is_signal_char(char32_t c) {
    return lexer_type::signals.contains(c);
}

}  // namespace

// ascii: bytes are sign-extended, so 0x80-0xFF become 0xFFFFFF80-0xFFFFFFFF and
// converting back keeps the byte.
std::u32string ascii::local2wide(const std::deque<char>& line) const {
    std::u32string out;
    out.reserve(line.size());
    for (char b : line) out.push_back(static_cast<char32_t>(static_cast<std::int32_t>(static_cast<signed char>(b))));
    return out;
}

std::string ascii::wide2local(const std::u32string& text) const {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

bool ascii::is_identifier(char32_t c) const {
    // The mask turns a sign-extended byte such as 0xFFFFFFE9 into 0xFFE9, which is still no ASCII
    // letter, so bytes above 0x7F never form identifiers.
    return c == U'_' || is_wide_alnum(c & 0xFFFF);
}

// The lead byte gives the length and the top bits, and each later byte adds six more. E4 B8 AD
// starts as 4, becomes 0x138, then 0x4E2D.
std::u32string utf8::local2wide(const std::deque<char>& line) const {
    std::u32string out;
    out.reserve(line.size());
    const std::size_t n = line.size();
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
    auto bad = [] { throw std::range_error("wstring_convert::from_bytes"); };
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = byte(i);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII; they
        // reach the throw below, as do stray continuation bytes.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0F;
            // The narrowed second byte keeps each character to one spelling and in range: 0xE0 and
            // 0xF0 exclude overlong forms, 0xED excludes surrogates, and 0xF4 excludes values
            // above 0x10FFFF.
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            throw std::range_error("wstring_convert::from_bytes");
        }
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n) return out;  // cut off by the end of the line: dropped
            const unsigned char b = byte(i + k);
            const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (b < l || b > h) bad();
            cp = (cp << 6) | (b & 0x3F);
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string utf8::wide2local(const std::u32string& text) const {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Surrogates have no UTF-8 form, and local2wide refuses them as well.
            if (c >= 0xD800 && c <= 0xDFFF) throw std::range_error("wstring_convert::to_bytes");
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            throw std::range_error("wstring_convert::to_bytes");
        }
    }
    return out;
}

bool utf8::is_identifier(char32_t c) const {
    if (is_signal_char(c)) return false;
    // Beyond ASCII only this ideograph range and 0x3007 count, so an accented letter such as 0xE9
    // cannot be part of a name.
    if (c > 0x7F) return (c >= 0x4E00 && c <= 0x9FEF) || c == 0x3007;
    return c == U'_' || is_wide_alnum(c);
}

// gbk: a lead byte takes the next byte whatever it is.
std::u32string gbk::local2wide(const std::deque<char>& line) const {
    std::u32string out;
    out.reserve(line.size());
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        // Unlike utf8, a lead byte at the end of the line is an error, not dropped.
        if (i + 1 >= n) throw compile_error("Codecvt: Bad encoding.");
        // The lead byte goes on top: D6 D0 becomes 0xD6D0.
        out.push_back((char32_t{b} << 8) | static_cast<unsigned char>(line[++i]));
    }
    return out;
}

std::string gbk::wide2local(const std::u32string& text) const {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // A lead byte is at least 0x80, so bit 0x8000 is set in every packed pair and clear in
        // every single byte. That bit alone decides between two bytes and one.
        if (c & 0x8000) out.push_back(static_cast<char>((c >> 8) & 0xFF));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

bool gbk::is_identifier(char32_t c) const {
    if (is_signal_char(c)) return false;
    // The ranges overlap: together they accept 0x8140-0xA0FE and 0xAA40-0xFEA0, with 0xA996 as a
    // single exception between them.
    if (c >= 0x8000)
        return (c >= 0xB0A1 && c <= 0xF7FE) || (c >= 0x8140 && c <= 0xA0FE) ||
               (c >= 0xAA40 && c <= 0xFEA0) || c == 0xA996;
    return c == U'_' || is_wide_alnum(c & 0xFFFF);
}

// The objects are built on the first call and stay valid until static destruction, so callers may
// keep the reference. A value outside the enum gets utf8.
const charset& get(qx::charset which) noexcept {
    static const ascii a;
    static const utf8 u;
    static const gbk g;
    switch (which) {
        case qx::charset::ascii: return a;
        case qx::charset::gbk: return g;
        default: return u;
    }
}

}  // namespace qx::codecvt
