// Numbers: their kinds, conversion to integers, their text at the output
// precision, and reading number literals.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "quenscript/errors.h"
#include "quenscript/numeric.h"
#include "quenscript/process.h"

namespace numeric_test {

namespace {

using qx::numeric;

// Sets the process's output precision for one scope.
struct precision_scope {
    // The member initializer runs before the constructor body, so the old precision is read before
    // it is overwritten.
    std::int32_t saved = qx::current_process->output_precision;
    explicit precision_scope(std::int32_t p) { qx::current_process->output_precision = p; }
    // Restoring in the destructor also covers a scope left early, so later tests still find the
    // precision they expect.
    ~precision_scope() { qx::current_process->output_precision = saved; }
};

constexpr long double inf = std::numeric_limits<long double>::infinity();
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();

TEST(Numeric, LayoutAndKinds) {
    EXPECT_EQ(sizeof(numeric), 32u);
    // The exact comparisons below rest on this: with a 53-bit mantissa, INT64_MAX would round up
    // to 2^63.
    EXPECT_EQ(std::numeric_limits<long double>::digits, 64);  // x87 extended

    // All 64 bits are set, which reads as -1 in two's complement.
    numeric i(std::uint64_t(UINT64_MAX));  // an unsigned value keeps its bits
    EXPECT_TRUE(i.is_integer);
    EXPECT_EQ(i.value.i, -1);
    // A byte above 127 must widen by value; taken as a signed char, 200 would become -56.
    numeric small(static_cast<unsigned char>(200));
    EXPECT_EQ(small.value.i, 200);
    numeric f(0.5f);
    EXPECT_FALSE(f.is_integer);
    // 0.5 is a power of two, so widening from float is exact and the values can be compared with
    // ==.
    EXPECT_EQ(f.value.f, 0.5L);
    EXPECT_TRUE(numeric().is_integer);
    EXPECT_EQ(numeric().value.i, 0);
    // Every 64-bit integer is exact in extended precision.
    EXPECT_EQ(numeric(INT64_MAX).as_float(), 9223372036854775807.0L);
    EXPECT_EQ(numeric(INT64_MIN).as_float(), -9223372036854775808.0L);
}

// Float to integer truncates toward zero and is defined for every input.
TEST(Numeric, AsIntegerIsDefinedEverywhere) {
    struct row {
        long double in;
        std::int64_t out;
    };
    // Out-of-range values clamp to the nearer limit and NaN gives 0. 4294967301 is 2^32 + 5, so a
    // pass through 32 bits would show as 5. 9223372036854775808.0L is 2^63, the first whole value
    // past INT64_MAX.
    const row rows[] = {
        {-2.7L, -2},
        {-2.9L, -2},
        {2.9L, 2},
        {-0.0L, 0},
        {4294967301.0L, 4294967301},
        {-9223372036854775808.0L, INT64_MIN},
        {9223372036854775807.0L, INT64_MAX},
        {9223372036854775808.0L, INT64_MAX},
        {-9223372036854775809.0L, INT64_MIN},
        {1e30L, INT64_MAX},
        {-1e30L, INT64_MIN},
        {inf, INT64_MAX},
        {-inf, INT64_MIN},
        {nan, 0},
        {-nan, 0},
    };
    // The message narrows to double, so 2^63 - 1 and 2^63 look alike in a failure report; the
    // comparison itself uses the full value.
    for (const row& r : rows) EXPECT_EQ(numeric(r.in).as_integer(), r.out) << static_cast<double>(r.in);
    EXPECT_EQ(numeric(INT64_MIN).as_integer(), INT64_MIN);
}

TEST(Numeric, TextAtDefaultPrecision) {
    // The texts below hold only for 8 digits. The precision belongs to the whole process, so a
    // value left behind by another test stops this one here.
    ASSERT_EQ(qx::current_process->output_precision, 8);
    struct row {
        numeric n;
        const char* text;
    };
    // Floats show at most 8 significant digits: 12345678 fits, while 123456789 has nine and turns
    // to exponent form, rounded. Small values change form below 1e-4. 1e4000 is beyond the range
    // of double, so it shows that nothing narrows on the way. Integers print in full.
    const row rows[] = {
        {numeric(0), "0"},
        {numeric(-42), "-42"},
        {numeric(INT64_MAX), "9223372036854775807"},
        {numeric(INT64_MIN), "-9223372036854775808"},
        {numeric(1.0L), "1"},
        {numeric(0.5L), "0.5"},
        {numeric(-0.0L), "-0"},
        {numeric(1.0L / 3), "0.33333333"},
        {numeric(2.0L / 3), "0.66666667"},
        {numeric(123456789.0L), "1.2345679e+08"},
        {numeric(12345678.0L), "12345678"},
        {numeric(0.0001L), "0.0001"},
        {numeric(0.00001L), "1e-05"},
        {numeric(1e20L), "1e+20"},
        {numeric(1e-300L), "1e-300"},
        {numeric(1e4000L), "1e+4000"},
        {numeric(-1.5L), "-1.5"},
        {numeric(inf), "inf"},
        {numeric(-inf), "-inf"},
    };
    for (const row& r : rows) EXPECT_EQ(qx::numeric_to_text(r.n), r.text);
    // The sign of a NaN is not fixed.
    std::string n = qx::numeric_to_text(numeric(nan));
    EXPECT_TRUE(n == "nan" || n == "-nan") << n;
}

TEST(Numeric, TextFollowsOutputPrecision) {
    struct row {
        std::int32_t precision;
        long double value;
        const char* text;
    };
    // The exponent form starts once the decimal exponent reaches the precision: 1234 has exponent
    // 3, so at 3 digits it becomes 1.23e+03. 99 at one digit rounds up to 100 first, hence 1e+02.
    // 0.25 is an exact tie and goes to the even digit, 0.2.
    const row rows[] = {
        {8, 3.14159L, "3.14159"},
        {3, 3.14159L, "3.14"},
        {0, 3.14159L, "3"},   // 0 acts as 1
        {-1, 3.14159L, "3.14159"},  // below 0 acts as 6
        {-1, 3.1415926L, "3.14159"},
        {3, 1234.0L, "1.23e+03"},
        {3, 0.0001234L, "0.000123"},
        {0, 0.25L, "0.2"},
        {20, 1.0L / 3, "0.33333333333333333334"},  // all of the 64-bit mantissa
        {1, 99.0L, "1e+02"},
    };
    for (const row& r : rows) {
        precision_scope p(r.precision);
        EXPECT_EQ(qx::numeric_to_text(numeric(r.value)), r.text) << "precision " << r.precision;
        // Integers ignore the precision.
        EXPECT_EQ(qx::numeric_to_text(numeric(1234567890123)), "1234567890123");
    }
    // Each round's scope has ended by now, so this checks that the default came back.
    EXPECT_EQ(qx::current_process->output_precision, 8);
}

// Whole floats take a shortcut past the extended-float printer: it must give
// exactly the printer's text at every precision.
TEST(Numeric, WholeFloatsPrintAsThePrinterDoes) {
    // 9007199254740993 is 2^53 + 1, which double cannot hold. The neighbours of 1.0 are not whole,
    // though they print as 1 at low precision.
    const long double values[] = {0.0L, -0.0L, 1.0L, -1.0L, 7.0L, 9.0L, 10.0L, -10.0L, 99.0L, 100.0L, 999999.0L,
                                  1000000.0L, -1000000.0L, 12345678.0L, 123456789.0L, 4998.0L, 2147483647.0L,
                                  9007199254740993.0L, 1e15L, -1e17L, 9.1e18L, 9.2e18L, -9.2e18L, 9223372036854775807.0L,
                                  1e19L, 1e30L, 0.5L, -2.5L, 1e-300L, std::numeric_limits<long double>::infinity(),
                                  // Where the format's exponent and fraction bits meet.
                                  0x1p62L, -0x1p62L, 0x1p63L, 0x1p63L - 1024, 0x1p64L - 2048, 0x1p40L + 0.5L, 1023.0L,
                                  1024.0L, 0.75L, 1.5L, 3.0L, 6.0L, std::nextafterl(1.0L, 2.0L), std::nextafterl(1.0L, 0.0L),
                                  std::nextafterl(9.2e18L, 0.0L), std::nextafterl(-9.2e18L, 0.0L),
                                  std::numeric_limits<long double>::denorm_min(),
                                  -std::numeric_limits<long double>::denorm_min(),
                                  std::numeric_limits<long double>::max(), -std::numeric_limits<long double>::infinity()};
    // 18 and 19 lie on either side of the digit count of INT64_MAX: at 18 it prints as
    // 9.22337203685477581e+18, at 19 as all its digits.
    const std::int32_t precisions[] = {-1, 0, 1, 2, 3, 6, 8, 15, 18, 19, 20, 40};
    for (std::int32_t p : precisions) {
        precision_scope scope(p);
        for (long double v : values) {
            // Precision 40 is the largest used, so sign, point, digits and exponent fit easily. A
            // much larger precision would need a larger buffer, since snprintf cuts the text
            // short.
            char buf[128];
            // printf takes a negative precision as if none were given, which means 6, and 0 as 1
            // for this format.
            std::snprintf(buf, sizeof buf, "%.*Lg", p, v);
            EXPECT_EQ(qx::numeric_to_text(numeric(v)), buf) << "precision " << p << ", " << buf;
        }
    }
}

TEST(Numeric, HugePrecisionStillGivesTheWholeText) {
    // Asking for more digits than exist adds no trailing zeros, so the text ends at the last real
    // digit.
    precision_scope p(200);
    // 2^-200 has exactly 140 significant decimal digits.
    EXPECT_EQ(qx::numeric_to_text(numeric(std::ldexp(1.0L, -200))),
              "6.2230152778611417071440640537801242405902521687211671331011166147896988340353834411839448231257136169"
              "569665895551224821247160434722900390625e-61");
}

TEST(ParseNumber, Literals) {
    struct row {
        const char* text;
        bool is_integer;
        long double value;
    };
    // A full stop decides between float and integer. Leading zeros do not mean octal: 0042 is 42.
    // The 0.1 row needs rounding at extended precision, as a value read through double would
    // differ.
    const row rows[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"0042", true, 42},
        {"9223372036854775807", true, 9223372036854775807.0L},
        {"4294967301", true, 4294967301.0L},
        {"1.5", false, 1.5L},
        {"1.2.3", false, 1.2L},  // the longest prefix that reads
        {"3.", false, 3.0L},
        {"0.1", false, 0.1L},
        {"00.25", false, 0.25L},
        {".5", false, 0.5L},
        {"12abc", true, 12},  // the rest after the number is ignored
        {"1e3", true, 1},     // no full stop: read as an integer
        {" 7", true, 7},
    };
    for (const row& r : rows) {
        numeric n = qx::parse_number(r.text);
        EXPECT_EQ(n.is_integer, r.is_integer) << r.text;
        // The cast back loses nothing, because the long double column holds each of these integers
        // exactly.
        if (r.is_integer)
            EXPECT_EQ(n.value.i, static_cast<std::int64_t>(r.value)) << r.text;
        else
            EXPECT_EQ(n.value.f, r.value) << r.text;
    }
}

// Integer texts are read without the C library: blanks, signs, limits and what
// follows the digits exactly as strtoll reads them.
TEST(ParseNumber, IntegersReadAsStrtollReadsThem) {
    // The high bytes are written as separate literals so that the hex escape does not take in the
    // following 5.
    std::vector<std::string> texts = {"0", "-0", "+0", "+5", "-5", "+-5", "-+5", "--5", "++5", "- 5", "+", "-", "",
                                      " ", "\t\n\v\f\r 42", " \t-17x", "12 34", "7x", "x7", "\xa0" "5", "5\xc8",
                                      "\xc8" "5", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
                                      "-9223372036854775809", "922337203685477580", "9223372036854775806",
                                      "92233720368547758070", "000000000000000000000000000012",
                                      "123456789012345678901234567890", "1e3", "0x10", "010", "\x00" "5"};
    // The explicit length keeps the zero byte inside the string; strtoll stops there and reads 5.
    texts.push_back(std::string("5\0" "7", 3));
    // The value is just 9, so a long run of digits alone must not count as overflow.
    texts.push_back(std::string(300, '0') + "9");
    texts.push_back(std::string(300, ' ') + "-9");
    // Each byte goes before a 3: '4' gives 43, a tab gives 3, and 'x' is refused.
    for (int i = 0; i < 256; ++i)
        if (i != '.') texts.push_back(std::string(1, static_cast<char>(i)) + "3");  // a full stop reads a float
    // Every last digit after the nineteen-digit prefixes around the limits.
    for (const char* sign : {"", "-", "+", " -"})
        for (const char* head : {"922337203685477579", "922337203685477580", "922337203685477581"})
            for (char d = '0'; d <= '9'; ++d) texts.push_back(std::string(sign) + head + d);
    for (const std::string& text : texts) {
        // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
        // mark the next text as refused.
        errno = 0;
        char* end = nullptr;
        const long long want = std::strtoll(text.c_str(), &end, 10);
        // The returned value cannot show a refusal: no digits gives 0 and overflow gives the
        // limit, both of which are also valid results.
        const bool refused = end == text.c_str() || errno == ERANGE;
        try {
            const numeric n = qx::parse_number(text);
            // Reached only when parse_number returned, so it catches a text accepted here that
            // strtoll refuses; the handler below checks the opposite case.
            EXPECT_FALSE(refused) << "[" << text << "]";
            EXPECT_TRUE(n.is_integer) << "[" << text << "]";
            EXPECT_EQ(n.value.i, want) << "[" << text << "]";
        } catch (const qx::lang_error& e) {
            EXPECT_TRUE(refused) << "[" << text << "]";
            EXPECT_EQ(e.message, "Wrong literal format.");
        }
    }
}

TEST(ParseNumber, RefusedLiterals) {
    // A lone full stop selects the float reading but has no digits. The long rows are 10^5000 and
    // 10^-5001, beyond both ends of the extended range, near 1e4932 and 1e-4951.
    const std::string rows[] = {
        "",
        "x1",
        ".",
        "9223372036854775808",
        "99999999999999999999999",
        "1" + std::string(5000, '0') + ".0",  // float overflow
        "0." + std::string(5000, '0') + "1",  // float underflow
    };
    for (const std::string& text : rows) {
        try {
            qx::parse_number(text);
            // This failure is not fatal, so the remaining rows still run; the text is cut because
            // some rows hold thousands of digits.
            ADD_FAILURE() << "accepted " << text.substr(0, 30);
        } catch (const qx::lang_error& e) {
            EXPECT_EQ(e.message, "Wrong literal format.");
        }
    }
}

}  // namespace

}  // namespace numeric_test
