// The remainder of two integers is computed from the integer remainder; it must
// be the very float the floating remainder of the two operands gives: value,
// sign of a zero, NaN, and always a float. "%" and "%=" alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "quenscript/integer_ops.h"
#include "quenscript/value.h"
#include "runtime/runtime.h"

namespace remainder_test {

namespace {

using qx::numeric;
using qx::runtime_type;
using qx_impl::any;

constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

// Every bit of the answer that a script could tell apart.
std::string bits(const numeric& n) {
    std::ostringstream os;
    if (n.is_integer) {
        os << "integer " << n.value.i;
    } else if (std::isnan(n.value.f)) {
        os << "nan";
    } else {
        os.precision(25);
        os << (std::signbit(n.value.f) ? "-" : "+") << std::fabs(n.value.f);
    }
    return os.str();
}

std::vector<numeric> operands() {
    std::vector<numeric> out;
    for (std::int64_t v : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{2}, std::int64_t{-2},
                           std::int64_t{7}, std::int64_t{-7}, std::int64_t{3}, std::int64_t{-3}, std::int64_t{49},
                           std::int64_t{-50}, min64, min64 + 1, max64, max64 - 1, std::int64_t{1} << 62})
        out.emplace_back(v);
    // Whole floats take the integer route too: small, large, at and past its limit.
    for (long double v : {0.0L, -0.0L, 2.5L, -2.5L, 7.0L, -7.0L, 1e30L, std::numeric_limits<long double>::infinity(),
                          std::numeric_limits<long double>::quiet_NaN(), 1.0L, -1.0L, 3.0L, -49.0L, 4999.0L,
                          2147483648.0L, 2374686430632419328.0L, -2374686430632419328.0L, 9199999999999999999.0L,
                          -9199999999999999999.0L, 9200000000000000000.0L, 9223372036854775808.0L,
                          -9223372036854775808.0L, 1e-300L, 0.75L, 4611686018427387904.5L})
        out.emplace_back(v);
    return out;
}

TEST(Remainder, AgreesWithTheFloatingRemainder) {
    for (const numeric& a : operands()) {
        for (const numeric& b : operands()) {
            const std::string want = bits(numeric(std::fmod(a.as_float(), b.as_float())));
            const std::string where = bits(a) + " % " + bits(b);
            EXPECT_EQ(bits(qx::numeric_mod(a, b)), want) << where;
            EXPECT_EQ(bits(runtime_type::parse_mod(any::make<numeric>(a), any::make<numeric>(b))
                               .const_val<numeric>()),
                      want)
                << where;
            any l = any::make<numeric>(a);
            any alias = l;
            runtime_type::parse_modasi(l, any::make<numeric>(b));
            EXPECT_EQ(bits(alias.const_val<numeric>()), want) << where << " (%=)";
        }
    }
}

TEST(Remainder, RefusesWhatIsNoNumber) {
    for (auto [l, r] : {std::pair{any::make<std::string>("7"), any::make<numeric>(2)},
                        std::pair{any::make<numeric>(7), any()}}) {
        try {
            runtime_type::parse_mod(l, r);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Runtime Error: Unsupported operator operations(Mod).");
        }
    }
}

}  // namespace

}  // namespace remainder_test
