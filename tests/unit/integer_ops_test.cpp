// Integer arithmetic of scripts: integers wrap at both ends, a float on either
// side makes a float, and NaN is never ordered.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "quenscript/integer_ops.h"

namespace integer_ops_test {

namespace {

using qx::numeric;

constexpr std::int64_t max = INT64_MAX;
constexpr std::int64_t min = INT64_MIN;

// Checked while compiling, where signed overflow is no constant expression, so the wrapping has to
// come from the functions themselves. Twice max is 2^64 - 2, which is -2 modulo 2^64; min has no
// positive counterpart, so negating it gives min again.
static_assert(qx::wrapping_add(max, 1) == min);
static_assert(qx::wrapping_sub(min, 1) == max);
static_assert(qx::wrapping_mul(max, 2) == -2);
static_assert(qx::wrapping_neg(min) == min);

TEST(IntegerOps, SumsWrapOnlyWhenBothAreIntegers) {
    const struct {
        numeric a, b;
        bool integer;
        long double sum;
    } cases[] = {
        {numeric(max), numeric(1), true, static_cast<long double>(min)},
        {numeric(min), numeric(-1), true, static_cast<long double>(max)},
        {numeric(max), numeric(1.0), false, 0x1p63L},
        {numeric(0.5), numeric(2), false, 2.5L},
    };
    for (const auto& c : cases) {
        const numeric s = qx::numeric_add(c.a, c.b);
        // The kind needs its own check because as_float() gives the same number for an integer and
        // an equal float: max + 1 must be the integer min, while max + 1.0 must be the float 2^63.
        EXPECT_EQ(s.is_integer, c.integer) << static_cast<double>(c.sum);
        EXPECT_EQ(s.as_float(), c.sum);
    }
}

TEST(IntegerOps, OrderingAcrossKinds) {
    constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
    EXPECT_TRUE(qx::numeric_less(numeric(max - 1), numeric(max)));
    EXPECT_FALSE(qx::numeric_less(numeric(max), numeric(max - 1)));
    // max is 2^63 - 1, so this is true by a difference of one; rounding max to a double would make
    // both sides equal.
    EXPECT_TRUE(qx::numeric_less(numeric(max), numeric(0x1p63L)));
    EXPECT_TRUE(qx::numeric_less(numeric(-1), numeric(-0.5)));
    EXPECT_FALSE(qx::numeric_less(numeric(nan), numeric(1)));
    EXPECT_FALSE(qx::numeric_less(numeric(1), numeric(nan)));
    EXPECT_TRUE(qx::numeric_compare(numeric(2), numeric(2.0), std::less_equal<>{}));
    // Computing >= as "not less" would answer true here.
    EXPECT_FALSE(qx::numeric_compare(numeric(nan), numeric(nan), std::greater_equal<>{}));
}

}  // namespace

}  // namespace integer_ops_test
