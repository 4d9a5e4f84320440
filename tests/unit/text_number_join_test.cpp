// A text plus a whole number writes the number's digits straight after the
// text; every other number takes its printed text. Either way the sum must be
// the left text followed by numeric_to_text of the number, at every output
// precision, whatever the marks of the operands.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/eval/text_calls.h"
#include "runtime/runtime.h"

namespace text_number_join_test {

namespace {

using qx::numeric;
using qx_impl::any;

std::vector<numeric> numbers() {
    constexpr long double inf = std::numeric_limits<long double>::infinity();
    std::vector<numeric> v = {
        numeric(0), numeric(7), numeric(-7), numeric(42), numeric(999999), numeric(1000000), numeric(-1000000),
        numeric(1234567), numeric(std::numeric_limits<std::int64_t>::max()),
        numeric(std::numeric_limits<std::int64_t>::min()),
        numeric(0.0L), numeric(-0.0L), numeric(3.0L), numeric(-3.0L), numeric(4998.0L), numeric(0.5L),
        numeric(-2.25L), numeric(999999.0L), numeric(1000000.0L), numeric(-999999.0L), numeric(-1000000.0L),
        numeric(12345678901234567.0L), numeric(9.2e18L), numeric(9.3e18L), numeric(-9.3e18L), numeric(1e300L),
        numeric(inf), numeric(-inf), numeric(std::numeric_limits<long double>::quiet_NaN()),
        numeric(std::numeric_limits<long double>::denorm_min()), numeric(1.0L / 3),
    };
    return v;
}

const std::string lefts[] = {"", "w", "héllo ", std::string("a\0b", 3), std::string(300, 'x')};

// The records of a left operand: temporary, constant, linked (held twice).
any marked(const std::string& text, int how) {
    any v = any::make<std::string>(text);
    if (how == 1) v.content->is_rvalue = true;
    if (how == 2) v.content->protect_level = 2;
    return v;
}

TEST(TextNumberJoin, SumIsTheTextThenTheNumbersPrintedText) {
    const std::int32_t saved = qx::current_process->output_precision;
    for (std::int32_t precision : {-1, 0, 1, 3, 6, 7, 17, 19, 20}) {
        qx::current_process->output_precision = precision;
        for (const numeric& n : numbers())
            for (const std::string& left : lefts)
                for (int how = 0; how < 4; ++how) {
                    const any l = marked(left, how);
                    const any also = how == 3 ? l : any();  // linked: a second handle
                    const any r = how == 2 ? any::make_constant<numeric>(n) : any::make<numeric>(n);
                    const any sum = qx::runtime_type::parse_add(l, r);
                    const std::string want = left + qx::numeric_to_text(n);
                    ASSERT_TRUE(sum.is<std::string>());
                    EXPECT_EQ(sum.const_val<std::string>(), want) << precision << " " << want;
                    EXPECT_FALSE(sum.content->is_rvalue);
                    EXPECT_EQ(sum.content->protect_level, 0);
                    EXPECT_EQ(sum.content->refcount, 1);
                    EXPECT_EQ(l.const_val<std::string>(), left);
                    EXPECT_EQ(l.content->refcount, how == 3 ? 2 : 1);
                }
    }
    qx::current_process->output_precision = saved;
}

// Which numbers take the digits: integers, and whole floats the precision
// prints in full; the text is the one numeric_to_text gives.
TEST(TextNumberJoin, WholeDigitsOnlyWhereThePrinterWritesThem) {
    qx::number_text t{};
    EXPECT_TRUE(qx::whole_number_digits(numeric(-1234567), 0, t));
    EXPECT_EQ(std::string(t.digits, t.size), "-1234567");
    EXPECT_TRUE(qx::whole_number_digits(numeric(999999.0L), -1, t));
    EXPECT_EQ(std::string(t.digits, t.size), "999999");
    EXPECT_FALSE(qx::whole_number_digits(numeric(1000000.0L), -1, t));
    EXPECT_FALSE(qx::whole_number_digits(numeric(10.0L), 0, t));
    EXPECT_TRUE(qx::whole_number_digits(numeric(-7.0L), 1, t));
    EXPECT_EQ(std::string(t.digits, t.size), "-7");
    EXPECT_FALSE(qx::whole_number_digits(numeric(-0.0L), 6, t));
    EXPECT_FALSE(qx::whole_number_digits(numeric(0.5L), 6, t));
}

}  // namespace

}  // namespace text_number_join_test
