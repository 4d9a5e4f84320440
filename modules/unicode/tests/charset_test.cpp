// The three charsets: UTF-8 against python3's codec, GBK against python3's gbk
// codec, and the rules each charset has of its own.
#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "charset/utf8_codec.h"
#include "ctype/wide_ctype.h"
#include "python_helper.h"

namespace {

using codecvt_impl::utf8_decode;
using codecvt_impl::utf8_encode;

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string bytes_of(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

std::wstring units_of(std::initializer_list<unsigned> list) {
    std::wstring s;
    for (unsigned u : list) s.push_back(static_cast<wchar_t>(u));
    return s;
}

// Expected decoding of each input by python3's strict UTF-8 codec: "ERR", or the
// code points. Code points above U+FFFF are errors here (one unit per code point).
std::vector<std::string> python_decode(const std::vector<std::string>& inputs) {
    std::string input;
    for (const auto& s : inputs) input += hex(s) + "\n";
    const std::string out = unicode_test::run_python(
        "import sys\n"
        "for line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    try:\n"
        "        t = bytes.fromhex(line).decode('utf-8')\n"
        "        print('OK' + ''.join(' %d' % ord(c) for c in t))\n"
        "    except UnicodeDecodeError:\n"
        "        print('ERR')\n",
        input);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string ours_decode(const std::string& bytes) {
    try {
        const std::wstring w = utf8_decode(bytes);
        std::string out = "OK";
        for (wchar_t u : w) out += " " + std::to_string(static_cast<unsigned>(u));
        return out;
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "wstring_convert::from_bytes");
        return "ERR";
    }
}

std::string beyond_bmp_is_error(const std::string& expected) {
    std::istringstream in(expected);
    std::string word;
    in >> word;
    for (unsigned long cp; in >> cp;)
        if (cp > 0xFFFF) return "ERR";
    return expected;
}

TEST(Utf8, DecodingAgreesWithPython) {
    std::vector<std::string> inputs = {
        "", "A", "hello", bytes_of({0xC3, 0xA9}), bytes_of({0xE4, 0xB8, 0xAD}), bytes_of({0xEF, 0xBB, 0xBF}),
        bytes_of({0xEF, 0xBF, 0xBF}), bytes_of({0xE0, 0xA0, 0x80}), bytes_of({0xDF, 0xBF}),
        // overlong forms
        bytes_of({0xC0, 0x80}), bytes_of({0xC1, 0xBF}), bytes_of({0xE0, 0x80, 0x80}), bytes_of({0xE0, 0x9F, 0xBF}),
        // encoded surrogates
        bytes_of({0xED, 0xA0, 0x80}), bytes_of({0xED, 0xBF, 0xBF}), bytes_of({0xED, 0x9F, 0xBF}),
        // truncated at the end, alone and after text
        bytes_of({0xC3}), bytes_of({0xE4, 0xB8}), bytes_of({0x41, 0xE4, 0xB8}), bytes_of({0x41, 0xC3}),
        // four-byte forms, valid and not
        bytes_of({0xF0, 0x9F, 0x98, 0x80}), bytes_of({0xF4, 0x8F, 0xBF, 0xBF}), bytes_of({0xF4, 0x90, 0x80, 0x80}),
        bytes_of({0xF0, 0x9F, 0x98}),
        // stray bytes
        bytes_of({0x80}), bytes_of({0xBF}), bytes_of({0xF8, 0x88, 0x80, 0x80, 0x80}), bytes_of({0xFF}),
        bytes_of({0xC3, 0x41}), bytes_of({0xE4, 0x41, 0xAD}), bytes_of({0xE4, 0xB8, 0x41}),
        // ASCII runs around multibyte ones (the eight-byte path)
        "abcdefgh" + bytes_of({0xC3, 0xA9}) + "ijklmnopqrstuvwx", "abcdefghijklmno" + bytes_of({0xE4, 0xB8}),
    };
    // Random bytes, biased toward the interesting ones.
    std::mt19937 rng(2024);
    const int alphabet[] = {0x41, 0x7F, 0x80, 0xA0, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xFF};
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        const int len = static_cast<int>(rng() % 12);
        for (int j = 0; j < len; ++j) s.push_back(static_cast<char>(alphabet[rng() % std::size(alphabet)]));
        inputs.push_back(s);
    }
    const auto expected = python_decode(inputs);
    if (expected.empty()) GTEST_SKIP() << "python3 is not available";
    ASSERT_EQ(expected.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(ours_decode(inputs[i]), beyond_bmp_is_error(expected[i])) << hex(inputs[i]);
}

TEST(Utf8, EncodingAgreesWithPython) {
    // Every unit of the basic plane but the surrogates, in random order, in pieces.
    std::wstring all;
    for (unsigned u = 0; u <= 0xFFFF; ++u)
        if (u < 0xD800 || u > 0xDFFF) all.push_back(static_cast<wchar_t>(u));
    std::shuffle(all.begin(), all.end(), std::mt19937(7));
    std::string input;
    for (wchar_t u : all) input += std::to_string(static_cast<unsigned>(u)) + "\n";
    const std::string expected = unicode_test::run_python(
        "import sys\n"
        "cps = [int(x) for x in sys.stdin.read().split()]\n"
        "sys.stdout.write(''.join(map(chr, cps)).encode('utf-8').hex())\n",
        input);
    if (expected.empty()) GTEST_SKIP() << "python3 is not available";
    const std::string ours = utf8_encode(all);
    EXPECT_EQ(hex(ours), expected);
    EXPECT_EQ(utf8_decode(ours), all);
}

TEST(Utf8, SurrogateUnitsDoNotEncode) {
    for (unsigned u : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu}) {
        try {
            utf8_encode(units_of({0x41, u}));
            ADD_FAILURE() << u;
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "wstring_convert::to_bytes");
        }
    }
    EXPECT_EQ(utf8_encode(units_of({0xE9})), bytes_of({0xC3, 0xA9}));
    EXPECT_EQ(utf8_encode(units_of({0xFEFF})), bytes_of({0xEF, 0xBB, 0xBF}));
    EXPECT_EQ(utf8_encode(L""), "");
}

TEST(Gbk, TextFromPythonsCodecRoundTrips) {
    const std::string gbk_hex = unicode_test::run_python(
        "import sys\n"
        "sys.stdout.write('中文字符，编码测试。abc 123 龘齉'.encode('gbk').hex())\n",
        "");
    if (gbk_hex.empty()) GTEST_SKIP() << "python3 is not available";
    std::string bytes;
    for (std::size_t i = 0; i + 1 < gbk_hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(gbk_hex.substr(i, 2), nullptr, 16)));
    codecvt_impl::gbk gbk;
    const std::wstring w = gbk.local2wide(bytes);
    // Each two-byte code is one unit, lead * 256 + trail; ASCII stays as it is.
    std::size_t i = 0;
    for (wchar_t u : w) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            EXPECT_EQ(static_cast<unsigned>(u), b);
            i += 1;
        } else {
            EXPECT_EQ(static_cast<unsigned>(u), b * 256u + static_cast<unsigned char>(bytes[i + 1]));
            i += 2;
        }
    }
    EXPECT_EQ(i, bytes.size());
    EXPECT_EQ(gbk.wide2local(w), bytes);
}

TEST(Gbk, Rules) {
    codecvt_impl::gbk gbk;
    EXPECT_EQ(gbk.local2wide(bytes_of({0xD6, 0xD0})), units_of({0xD6D0}));
    EXPECT_EQ(gbk.wide2local(units_of({0xD6D0})), bytes_of({0xD6, 0xD0}));
    EXPECT_EQ(gbk.local2wide(bytes_of({0x41, 0xB0, 0x41})), units_of({0x41, 0xB041}));
    EXPECT_THROW(gbk.local2wide(bytes_of({0xB0})), codecvt_impl::bad_encoding);
    EXPECT_THROW(gbk.local2wide(bytes_of({0x41, 0xD6, 0xD0, 0xB0})), codecvt_impl::bad_encoding);
    EXPECT_EQ(gbk.local2wide(""), L"");
    // A unit whose high byte would be lost is refused instead of cut.
    EXPECT_THROW(gbk.wide2local(units_of({0x4E2D})), std::range_error);
    EXPECT_THROW(gbk.wide2local(units_of({0x0100})), std::range_error);
    EXPECT_EQ(gbk.wide2local(units_of({0x41, 0x7F, 0x8000})), bytes_of({0x41, 0x7F, 0x80, 0x00}));
    // So is one that would be read back as a lead byte, taking the next byte.
    EXPECT_THROW(gbk.wide2local(units_of({0xE9, 0x41})), std::range_error);
    EXPECT_THROW(gbk.wide2local(units_of({0x80})), std::range_error);
    EXPECT_THROW(gbk.wide2local(units_of({0xFF})), std::range_error);
}

TEST(Ascii, Rules) {
    codecvt_impl::ascii ascii;
    EXPECT_EQ(ascii.local2wide(bytes_of({0x41, 0xE9, 0x00, 0x7F, 0x80})), units_of({0x41, 0xFFE9, 0, 0x7F, 0xFF80}));
    std::string every;
    for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
    EXPECT_EQ(ascii.wide2local(ascii.local2wide(every)), every);
    EXPECT_EQ(ascii.wide2local(units_of({0xFFE9})), bytes_of({0xE9}));
    // 0xE9 would come back as 0xFFE9.
    EXPECT_THROW(ascii.wide2local(units_of({0xE9})), std::range_error);
    EXPECT_THROW(ascii.wide2local(units_of({0x80})), std::range_error);
    try {
        ascii.wide2local(units_of({0x41, 0x4E2D}));
        ADD_FAILURE();
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "wstring_convert::to_bytes");
    }
    EXPECT_THROW(ascii.wide2local(units_of({0xFF7F})), std::range_error);
}

// Every unit, followed by 'A': a charset writes it only as bytes that read back
// as the same two units, and refuses it otherwise. ascii holds 0x00 to 0x7F and
// the bytes 0x80 to 0xFF as it reads them (0xFF80 to 0xFFFF); gbk holds 0x00 to
// 0x7F and the double-byte codes 0x8000 to 0xFFFF.
TEST(Charsets, WhatIsWrittenReadsBackUnchanged) {
    codecvt_impl::ascii ascii;
    codecvt_impl::gbk gbk;
    codecvt_impl::utf8 utf8;
    struct row {
        const char* name;
        codecvt_impl::charset& cvt;
        bool (*holds)(unsigned);
    };
    const row rows[] = {
        {"ascii", ascii, [](unsigned u) { return u <= 0x7F || u >= 0xFF80; }},
        {"gbk", gbk, [](unsigned u) { return u <= 0x7F || u >= 0x8000; }},
        {"utf8", utf8, [](unsigned u) { return u < 0xD800 || u > 0xDFFF; }},
    };
    for (const row& r : rows) {
        for (unsigned u = 0; u <= 0xFFFF; ++u) {
            const std::wstring text = units_of({u, 0x41});
            std::string bytes;
            try {
                bytes = r.cvt.wide2local(text);
            } catch (const std::range_error& e) {
                EXPECT_STREQ(e.what(), "wstring_convert::to_bytes");
                EXPECT_FALSE(r.holds(u)) << r.name << " " << std::hex << u;
                continue;
            }
            EXPECT_TRUE(r.holds(u)) << r.name << " " << std::hex << u;
            EXPECT_EQ(r.cvt.local2wide(bytes), text) << r.name << " " << std::hex << u;
        }
    }
}

TEST(Charsets, IdentifierRules) {
    codecvt_impl::ascii ascii;
    codecvt_impl::utf8 utf8;
    codecvt_impl::gbk gbk;
    // 0xB0A0 lies in GBK's range 0xAA40 to 0xFEA0, so it is an identifier unit.
    // Y and N where the charset's own ranges decide; A where the unit falls to
    // the plain rule (underscore or alphanumeric in the module's locale).
    enum rule { N, Y, A };
    struct row {
        unsigned unit;
        rule ascii, utf8, gbk;
    };
    const row rows[] = {
        {0x5F, Y, Y, Y},    {0x41, A, A, A},    {0x30, A, A, A},    {0x20, A, A, A},    {0x2D, A, A, A},
        {0x4E2D, A, Y, A},  {0x4E00, A, Y, A},  {0x9FEF, A, Y, Y},  {0x9FF0, A, N, Y},  {0x3007, A, Y, A},
        {0xB0A1, A, N, Y},  {0xA996, A, N, Y},  {0xB0A0, A, N, Y},  {0xE9, A, N, A},    {0xF7FE, A, N, Y},
        {0x8140, A, Y, Y},  {0xFEA0, A, N, Y},  {0xFEA1, A, N, N},  {0x7F, A, A, A},    {0x80, A, N, A},
    };
    auto want = [](rule r, wchar_t u) { return r == A ? wide_ctype::isalnum(u) : r == Y; };
    for (const row& r : rows) {
        const auto u = static_cast<wchar_t>(r.unit);
        EXPECT_EQ(ascii.is_identifier(u), want(r.ascii, u)) << std::hex << r.unit;
        EXPECT_EQ(utf8.is_identifier(u), want(r.utf8, u)) << std::hex << r.unit;
        EXPECT_EQ(gbk.is_identifier(u), want(r.gbk, u)) << std::hex << r.unit;
    }
    // The plain rule itself, where the locale's answer is certain.
    EXPECT_TRUE(ascii.is_identifier(L'A'));
    EXPECT_TRUE(gbk.is_identifier(L'9'));
    EXPECT_FALSE(utf8.is_identifier(L'-'));
    EXPECT_FALSE(ascii.is_identifier(L' '));
    EXPECT_TRUE(ascii.is_identifier(static_cast<wchar_t>(0x4E2D)));
}

TEST(WideCtype, ClassifiesAndMapsInItsOwnLocale) {
    EXPECT_TRUE(wide_ctype::isalpha(L'A'));
    EXPECT_TRUE(wide_ctype::isalpha(static_cast<wchar_t>(0xE9)));
    EXPECT_TRUE(wide_ctype::isalnum(static_cast<wchar_t>(0x4E2D)));
    EXPECT_FALSE(wide_ctype::isalnum(L'-'));
    EXPECT_TRUE(wide_ctype::isdigit(L'7'));
    EXPECT_TRUE(wide_ctype::isspace(L'\t'));
    EXPECT_TRUE(wide_ctype::isblank(L' '));
    EXPECT_TRUE(wide_ctype::iscntrl(static_cast<wchar_t>(0x7F)));
    EXPECT_TRUE(wide_ctype::ispunct(L'!'));
    EXPECT_TRUE(wide_ctype::isupper(static_cast<wchar_t>(0xC9)));
    EXPECT_TRUE(wide_ctype::islower(static_cast<wchar_t>(0xE9)));
    EXPECT_EQ(wide_ctype::tolower(L'A'), L'a');
    EXPECT_EQ(wide_ctype::toupper(static_cast<wchar_t>(0xE9)), static_cast<wchar_t>(0xC9));
    EXPECT_EQ(wide_ctype::toupper(L'5'), L'5');
    // The process's own locale stays the C locale.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

}  // namespace
