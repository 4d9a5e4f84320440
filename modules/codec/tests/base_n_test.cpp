/*
 * Checks the base32 and base64 codecs in three ways: against fixed vectors and error texts,
 * against python3, and by comparing the two decoders, decode and decode_symbolwise, with each
 * other. A single table of variants drives the tests that loop over all of them, so a variant
 * added there is covered by those at once. Random input comes from generators with fixed seeds,
 * which makes a failure repeatable.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base_n/base_n.h"
#include "independent.h"

namespace {

using codec::base_n_variant;

struct named_variant {
    const char* name;
    const base_n_variant& (*get)();
    // It must yield bytes, not str: the generated script calls .decode() on the result before
    // printing it.
    const char* python_encoder;  // an expression of python3 over the bytes b
};

// Python's base32 encoder is reused for crockford: padding is stripped, then each symbol is
// swapped for the one at the same position in the other alphabet, so 'A' becomes '0' and '7'
// becomes 'Z'.
const named_variant variants[] = {
    {"base32_rfc4648", codec::base32_rfc4648, "base64.b32encode(b)"},
    {"base32_hex", codec::base32_hex, "base64.b32hexencode(b)"},
    {"base32_crockford", codec::base32_crockford,
     "base64.b32encode(b).rstrip(b'=').translate(bytes.maketrans(b'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567', "
     "b'0123456789ABCDEFGHJKMNPQRSTVWXYZ'))"},
    {"base64_rfc4648", codec::base64_rfc4648, "base64.b64encode(b)"},
    {"base64_url", codec::base64_url, "base64.urlsafe_b64encode(b)"},
    {"base64_url_unpadded", codec::base64_url_unpadded, "base64.urlsafe_b64encode(b).rstrip(b'=')"},
};

// Turns the outcome into text that a table can hold. Only parse_error is caught, so an exception
// of another kind fails the test instead of passing for an expected message.
std::string error_of(const base_n_variant& v, const std::string& text) {
    try {
        codec::decode(v, text);
    } catch (const codec::parse_error& e) {
        return e.what();
    }
    return "no error";
}

std::string random_bytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// RFC 4648, section 10.
TEST(BaseN, Rfc4648Vectors) {
    // One plain text with its padded form in each alphabet. The rows run from zero to six bytes,
    // so they meet every base64 tail length and every base32 one.
    struct row {
        const char* plain;
        const char* b64;
        const char* b32;
        const char* b32hex;
    };
    const row rows[] = {
        {"", "", "", ""},
        {"f", "Zg==", "MY======", "CO======"},
        {"fo", "Zm8=", "MZXQ====", "CPNG===="},
        {"foo", "Zm9v", "MZXW6===", "CPNMU==="},
        {"foob", "Zm9vYg==", "MZXW6YQ=", "CPNMUOG="},
        {"fooba", "Zm9vYmE=", "MZXW6YTB", "CPNMUOJ1"},
        {"foobar", "Zm9vYmFy", "MZXW6YTBOI======", "CPNMUOJ1E8======"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.plain);
        EXPECT_EQ(codec::encode(codec::base64_rfc4648(), r.plain), r.b64);
        // The same column serves both base64 alphabets because none of these texts contains '+' or
        // '/', the symbols in which they differ.
        EXPECT_EQ(codec::encode(codec::base64_url(), r.plain), r.b64);
        EXPECT_EQ(codec::encode(codec::base32_rfc4648(), r.plain), r.b32);
        EXPECT_EQ(codec::encode(codec::base32_hex(), r.plain), r.b32hex);
        EXPECT_EQ(codec::decode(codec::base64_rfc4648(), r.b64), r.plain);
        // The unpadded variant is given padded text here on purpose; its decoder takes both.
        EXPECT_EQ(codec::decode(codec::base64_url_unpadded(), r.b64), r.plain);
        EXPECT_EQ(codec::decode(codec::base32_rfc4648(), r.b32), r.plain);
        EXPECT_EQ(codec::decode(codec::base32_hex(), r.b32hex), r.plain);
    }
    EXPECT_EQ(codec::encode(codec::base64_url_unpadded(), "f"), "Zg");
    EXPECT_EQ(codec::encode(codec::base32_crockford(), "foobar"), "CSQPYRK1E8");
    // Bytes chosen to hit the differing symbols: FB FF splits into the six-bit values 62, 63 and
    // 60, which are '+', '/' and '8' in one alphabet and '-', '_' and '8' in the other.
    EXPECT_EQ(codec::encode(codec::base64_rfc4648(), "\xfb\xff"), "+/8=");
    EXPECT_EQ(codec::encode(codec::base64_url(), "\xfb\xff"), "-_8=");
}

// Every variant against python3's base64 on the same random bytes, all tail
// lengths: one python3 run prints every encoding, a line each.
TEST(BaseN, AgreesWithPython) {
    std::mt19937 rng(29);
    const std::string bytes = random_bytes(rng, 1000);
    // Six lengths in a row give every remainder: modulo 5 they are 0, 1, 2, 3, 4, 0 and modulo 3
    // they are 2, 0, 1, 2, 0, 1.
    const std::vector<std::size_t> lengths = {995, 996, 997, 998, 999, 1000};
    std::string code = "import base64, sys\ndata = open(sys.argv[1], 'rb').read()\n";
    // This order, variants outside and lengths inside, fixes the order of the printed lines; the
    // checking loops below must keep to it.
    for (const named_variant& nv : variants)
        for (std::size_t n : lengths)
            code += "b = data[:" + std::to_string(n) + "]\nprint(" + nv.python_encoder + ".decode())\n";
    // The added line break makes sure the last line has an end to find; if the output already had
    // one, the extra blank line is never read.
    const std::string out = codec_test::python(code, bytes) + "\n";
    std::size_t pos = 0;
    for (const named_variant& nv : variants) {
        SCOPED_TRACE(nv.name);
        for (std::size_t n : lengths) {
            const std::size_t end = out.find('\n', pos);
            // Has to stop the test: with end at npos, end + 1 wraps to 0 and reading would start
            // again at the first line.
            ASSERT_NE(end, std::string::npos);
            const std::string expected = out.substr(pos, end - pos);
            pos = end + 1;
            const std::string part = bytes.substr(0, n);
            EXPECT_EQ(codec::encode(nv.get(), part), expected) << n;
            EXPECT_EQ(codec::decode(nv.get(), expected), part) << n;
        }
    }
}

// Lengths 0 to 199 include the empty string and many repeats of each tail length. The generator
// runs on across variants, so each sees different bytes, and both decoders must restore them.
TEST(BaseN, RoundTripOfRandomBytes) {
    std::mt19937 rng(4648);
    for (const named_variant& nv : variants) {
        SCOPED_TRACE(nv.name);
        for (std::size_t n = 0; n < 200; ++n) {
            const std::string b = random_bytes(rng, n);
            const std::string text = codec::encode(nv.get(), b);
            ASSERT_EQ(codec::decode(nv.get(), text), b) << n;
            ASSERT_EQ(codec::decode_symbolwise(nv.get(), text), b) << n;
        }
    }
}

TEST(BaseN, EncodedLengths) {
    EXPECT_EQ(codec::encode(codec::base64_rfc4648(), "x").size(), 4u);
    EXPECT_EQ(codec::encode(codec::base64_url_unpadded(), "x").size(), 2u);
    // One byte is 8 bits and needs two symbols of 5 bits; the other six places of the block are
    // padding. The comparison pins the '=' signs without naming the two symbols.
    EXPECT_EQ(codec::encode(codec::base32_rfc4648(), "x"), codec::encode(codec::base32_rfc4648(), "x").substr(0, 2) + "======");
    EXPECT_EQ(codec::encode(codec::base32_hex(), "x").size(), 8u);
    EXPECT_EQ(codec::encode(codec::base32_crockford(), "x").size(), 2u);
}

TEST(BaseN, DecoderRulesOfTheVariants) {
    // base32 letters in either case; base64 case changes the bytes.
    EXPECT_EQ(codec::decode(codec::base32_rfc4648(), "mzxw6ytboi======"), "foobar");
    EXPECT_EQ(codec::decode(codec::base32_hex(), "cpnmuoj1e8======"), "foobar");
    // 'z' stands for 51 and 'Z' for 25, so the first byte comes out as CC where "foo" has 66.
    EXPECT_NE(codec::decode(codec::base64_rfc4648(), "zM9V"), "foo");
    // crockford: '-' skipped anywhere, o as 0, i and l as 1.
    EXPECT_EQ(codec::decode(codec::base32_crockford(), "-CSQ-PYRK1E8-"), "foobar");
    EXPECT_EQ(codec::decode(codec::base32_crockford(), "csqpyrk1e8"), "foobar");
    // Compared with another decoding rather than with literal bytes: the point is that the
    // look-alike symbols give the same value.
    EXPECT_EQ(codec::decode(codec::base32_crockford(), "0O"), codec::decode(codec::base32_crockford(), "00"));
    EXPECT_EQ(codec::decode(codec::base32_crockford(), "1iLl"), codec::decode(codec::base32_crockford(), "1111"));
    // url_unpadded takes its text with and without padding.
    EXPECT_EQ(codec::decode(codec::base64_url_unpadded(), "Zm8"), "fo");
    EXPECT_EQ(codec::decode(codec::base64_url_unpadded(), "Zm8="), "fo");
    EXPECT_EQ(codec::decode(codec::base64_url(), "-_8="), "\xfb\xff");
}

TEST(BaseN, ErrorTexts) {
    const std::string padding = "parse error: codec expects padded input string but padding was invalid";
    const std::string b32count = "invalid number of symbols in last base32 block: found ";
    // These counts follow from the bits: one to four bytes take 2, 4, 5 or 7 symbols of 5 bits.
    // One symbol is short of a byte, and 3 or 6 hold no more whole bytes than 2 or 5 do.
    const std::string b32tail = ", expected 2, 4, 5 or 7";
    const std::string b64one = "invalid number of symbols in last base64 block: found 1, expected 2 or 3";
    struct row {
        const base_n_variant& (*v)();
        // A std::string so that the rows built with an explicit length keep their NUL bytes; a
        // plain literal would end at the first one.
        std::string text;
        std::string error;
    };
    // The rows also fix which error wins when two apply. "Zm9v\n" is one symbol too long for its
    // padding and still reports the character, while "M=======" has a full block, so the complaint
    // is about its single symbol.
    const std::vector<row> rows = {
        {codec::base64_rfc4648, "Zm9v\n", "parse error: character [10 '\n'] out of bounds"},
        {codec::base64_rfc4648, "Zm 9v", "parse error: character [32 ' '] out of bounds"},
        {codec::base64_rfc4648, "Zm-v", "parse error: character [45 '-'] out of bounds"},
        {codec::base64_url, "Zm+v", "parse error: character [43 '+'] out of bounds"},
        {codec::base64_rfc4648, "Zm9\xff", "parse error: character [255 '\xff'] out of bounds"},
        // A NUL is a byte outside the alphabet like any other, not the end of the
        // text. Its text holds the NUL itself, so what() ends there.
        {codec::base64_rfc4648, std::string("Zm9v\0Zm9v", 9), "parse error: character [0 '"},
        {codec::base32_rfc4648, std::string("MY\0=====", 8), "parse error: character [0 '"},
        {codec::base64_rfc4648, std::string("Zm9v\0", 5), "parse error: character [0 '"},
        {codec::base64_rfc4648, "Zm8", padding},
        {codec::base64_url, "Zg", padding},
        {codec::base64_rfc4648, "Zm9vZ", padding},
        {codec::base64_rfc4648, "Zg=", padding},
        {codec::base64_rfc4648, "Zg===", padding},
        {codec::base64_rfc4648, "====", padding},
        {codec::base64_rfc4648, "Zm9v====", padding},
        {codec::base64_rfc4648, "Zg==Zg==", padding},
        {codec::base64_rfc4648, "Zg==\n", "parse error: character [10 '\n'] out of bounds"},
        {codec::base64_url_unpadded, "Zg=", padding},
        {codec::base64_url_unpadded, "Z", b64one},
        {codec::base64_url_unpadded, "Zm9vZ", b64one},
        {codec::base64_rfc4648, "Z===", b64one},
        {codec::base32_rfc4648, "MZXW6", padding},
        {codec::base32_rfc4648, "MY=====", padding},
        {codec::base32_rfc4648, "M=======", b32count + "1" + b32tail},
        {codec::base32_rfc4648, "MZX=====", b32count + "3" + b32tail},
        {codec::base32_hex, "CPNMUO==", b32count + "6" + b32tail},
        {codec::base32_rfc4648, "MZXW6YTB========", padding},
        {codec::base32_rfc4648, "MZXW1===", "parse error: character [49 '1'] out of bounds"},
        {codec::base32_crockford, "C", b32count + "1" + b32tail},
        {codec::base32_crockford, "CSQ", b32count + "3" + b32tail},
        {codec::base32_crockford, "CSQPYR", b32count + "6" + b32tail},
        {codec::base32_crockford, "CS==", "parse error: character [61 '='] out of bounds"},
        {codec::base32_crockford, "CSU", "parse error: character [85 'U'] out of bounds"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(error_of(r.v(), r.text), r.error);
        // The symbol-wise decoder must fail with the same message. ADD_FAILURE is reached only if
        // it returns, which would otherwise pass unnoticed.
        try {
            codec::decode_symbolwise(r.v(), r.text);
            ADD_FAILURE() << "no error";
        } catch (const codec::parse_error& e) {
            EXPECT_EQ(std::string(e.what()), r.error);
        }
    }
    // The error classes: padding errors are invalid lengths, all are domain errors.
    EXPECT_THROW(codec::decode(codec::base64_rfc4648(), "Zg="), codec::padding_error);
    EXPECT_THROW(codec::decode(codec::base64_url_unpadded(), "Z"), codec::invalid_input_length);
    EXPECT_THROW(codec::decode(codec::base64_rfc4648(), "!"), codec::symbol_error);
    EXPECT_THROW(codec::decode(codec::base64_rfc4648(), "!"), std::domain_error);
}

// The fast loop over whole blocks against the loop that takes one symbol at a
// time, on texts with damage at every place.
TEST(BaseN, FastLoopGivesWhatTheSymbolLoopGives) {
    std::mt19937 rng(11);
    // Several of these are legal in one variant and not in another: '-' belongs to the url
    // alphabet, is skipped by crockford and is refused by plain base64. Damage therefore does not
    // always mean an error.
    const char damage[] = {'=', '-', '\n', '\0', 'a', '_', '+', '/', 'O', 'l'};
    for (const named_variant& nv : variants) {
        SCOPED_TRACE(nv.name);
        for (int round = 0; round < 400; ++round) {
            std::string text = codec::encode(nv.get(), random_bytes(rng, rng() % 40));
            // Zero, one or two damaged places; zero keeps intact texts in the mix, so the
            // successful path is compared as well.
            const int hits = static_cast<int>(rng() % 3);
            // An empty text has no place to damage, and the modulo by its size would divide by
            // zero.
            for (int h = 0; h < hits && !text.empty(); ++h)
                text[rng() % text.size()] = damage[rng() % sizeof damage];
            // Each holds either the decoded bytes or the message behind "error: ", so one
            // comparison covers result, failure and wording.
            std::string fast, slow;
            try {
                fast = codec::decode(nv.get(), text);
            } catch (const codec::parse_error& e) {
                fast = std::string("error: ") + e.what();
            }
            try {
                slow = codec::decode_symbolwise(nv.get(), text);
            } catch (const codec::parse_error& e) {
                slow = std::string("error: ") + e.what();
            }
            // Stops at the first difference and prints the damaged text that caused it.
            ASSERT_EQ(fast, slow) << text;
        }
    }
}

}  // namespace
