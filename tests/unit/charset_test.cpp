// Source charsets: decoding, encoding and the identifier test.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "compiler/compiler.h"

namespace charset_test {

using namespace qx;

namespace {

// Runs tables of bytes and characters through the codec that codecvt::get returns for each charset
// and compares results and error texts. Input starts as a std::string, which bytes turns into the
// char deque that local2wide takes; wide2local leads back to a std::string, and is_identifier
// judges one decoded character.
std::deque<char> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Charset, Decode) {
    struct Case {
        charset cs;
        std::string in;
        std::u32string out;
    };
    // The UTF-8 bytes E4 B8 AD give 0x4000 + 0xE00 + 0x2D = U+4E2D, while GBK packs D6 D0 into
    // 0xD6D0 without mapping it to Unicode. The ASCII row expects sign extension: E9 is 233 - 256
    // = -23 as a signed char. Literals are split where a following letter such as b would be read
    // as another hex digit.
    const Case cases[] = {
        {charset::utf8, "a\xE4\xB8\xAD" "b", U"a\u4E2Db"},
        {charset::utf8, "a\xE4\xB8", U"a"},  // cut off at the end: dropped
        {charset::utf8, "\xF0\x9F\x98\x80", U"\U0001F600"},
        {charset::utf8, "\xEF\xBB\xBF" "x", U"\uFEFFx"},
        {charset::utf8, "\xE0", U""},
        {charset::gbk, "\xD6\xD0", U"\xD6D0"},
        {charset::gbk, "\x81\x22" "a", U"\x8122" "a"},
        {charset::ascii, "\xE9" "a", std::u32string{static_cast<char32_t>(-23), U'a'}},
    };
    for (const Case& c : cases) EXPECT_EQ(codecvt::get(c.cs).local2wide(bytes(c.in)), c.out) << c.in;
}

TEST(Charset, DecodeErrors) {
    // Overlong forms, a surrogate, values above U+10FFFF, a stray continuation byte and a lead
    // byte followed by a letter must throw, unlike a valid sequence that merely stops early.
    const std::string bad_utf8[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xF5\x80",
                                    "\xE0\x80\x80", "\xC3" "a"};
    for (const std::string& s : bad_utf8) {
        try {
            codecvt::get(charset::utf8).local2wide(bytes(s));
            ADD_FAILURE() << "accepted";
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "wstring_convert::from_bytes");
        }
    }
    try {
        // A GBK lead byte at the end throws, where UTF-8 drops the unfinished character.
        codecvt::get(charset::gbk).local2wide(bytes("a\x81"));
        ADD_FAILURE() << "accepted";
    } catch (const compile_error& e) {
        EXPECT_STREQ(e.what(), "Compile Error: Codecvt: Bad encoding.");
    }
}

TEST(Charset, EncodeRoundTrips) {
    struct Case {
        charset cs;
        std::string text;
    };
    const Case cases[] = {
        {charset::ascii, "a\xE9\xFF"},
        {charset::utf8, "a\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9"},
        {charset::gbk, "a\xD6\xD0" "b"},
    };
    for (const Case& c : cases) {
        const auto& cv = codecvt::get(c.cs);
        EXPECT_EQ(cv.wide2local(cv.local2wide(bytes(c.text))), c.text);
    }
    for (char32_t bad : {char32_t{0xD800}, char32_t{0x110000}}) {
        try {
            // Parentheses pick the count-and-character constructor; braces would build a
            // two-character string.
            codecvt::get(charset::utf8).wide2local(std::u32string(1, bad));
            ADD_FAILURE() << "accepted";
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "wstring_convert::to_bytes");
        }
    }
}

TEST(Charset, Identifiers) {
    struct Case {
        charset cs;
        char32_t c;
        bool ok;
    };
    // 9FEF and 9FF0 pin an upper edge of the accepted UTF-8 range. U'7' passes because a character
    // is judged without its position in a name.
    const Case cases[] = {
        {charset::utf8, 0x4E2D, true},   {charset::utf8, 0x3007, true},  {charset::utf8, 0x9FEF, true},
        {charset::utf8, 0x9FF0, false},  {charset::utf8, 0x00E9, false}, {charset::utf8, 0x03B1, false},
        {charset::utf8, 0xFEFF, false},  {charset::utf8, U'_', true},    {charset::utf8, U'z', true},
        {charset::utf8, U'7', true},     {charset::gbk, 0xD6D0, true},   {charset::gbk, 0xA1A1, false},
        {charset::gbk, 0xA996, true},    {charset::gbk, 0x8140, true},   {charset::gbk, 0xAA40, true},
        {charset::gbk, 0xA0FF, false},   {charset::gbk, U'Q', true},     {charset::ascii, U'_', true},
        {charset::ascii, U'Z', true},    {charset::ascii, static_cast<char32_t>(-23), false},
        {charset::ascii, U'$', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codecvt::get(c.cs).is_identifier(c.c), c.ok) << static_cast<int>(c.cs) << " " << static_cast<std::uint32_t>(c.c);
    for (charset cs : {charset::ascii, charset::utf8, charset::gbk})
        for (char32_t c : {char32_t{0}, char32_t{U'+'}, char32_t{U'('}, char32_t{U';'}})
            EXPECT_FALSE(codecvt::get(cs).is_identifier(c)) << static_cast<int>(cs) << " " << static_cast<std::uint32_t>(c);
}

}  // namespace

}  // namespace charset_test
