// An array of numbers sorted by a comparator of a known shape is sorted on
// keys taken from the numbers (whole ones as integers, else floats); without
// the shapes (the switch for tests) every comparison is a call. Both must
// leave the same records in the same places, ties included, with the same
// marks, for integers, whole floats, floats, -0, NaN and values past the
// integers' range.
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/layout.h"
#include "statement/statement.h"
#include "support/snippet_run.h"

namespace number_sort_keys_test {

namespace {

using namespace qx;

// Each array is made from a pattern with many ties; a float and an integer of
// one value tie too, so where each record ends shows.
const char* const program = R"(var base = {0, -5, 3, 3, 9, -2, 0, 7, 1, -5, 4}
function pattern(n, scale, shift)
    var a = {}
    for k = 0, k < n, ++k
        a.push_back(base[k % 11] * scale + shift)
    end
    return a
end
function mixed(n)
    var a = {}
    for k = 0, k < n, ++k
        if (k % 2) == 0
            a.push_back(base[k % 11])
        else
            a.push_back(base[k % 11] * 1.0)
        end
    end
    return a
end
var a = {}
constant fixed = 3.0
)";

// The elements after the sort: each one's value, whether it is an integer,
// a float's exact bits, its marks and the place its record had before.
std::string sorted(runtime_type& rt, const expr_tree& tree) {
    const any& a = rt.scopes.get_var("a");
    std::vector<const any::proxy*> before;
    for (const any& e : a.const_val<array_type>()) before.push_back(e.content);
    std::ostringstream os;
    os << rt.parse_expr(tree.root).to_string() << " |";
    for (const any& e : a.const_val<array_type>()) {
        const numeric& n = e.const_val<numeric>();
        os << " " << e.to_string() << (n.is_integer ? "i" : "f");
        if (!n.is_integer) {
            unsigned char bytes[10];
            std::memcpy(bytes, &n.value.f, sizeof bytes);
            os << ":";
            for (unsigned char c : bytes) os << std::hex << std::setw(2) << std::setfill('0') << int(c);
            os << std::dec;
        }
        std::size_t k = 0;
        while (k < before.size() && before[k] != e.content) ++k;
        os << "@" << k << "/" << qx_test::marks(e);
    }
    return os.str();
}

// The program fills a (fill: statements), then the sort runs as the expression.
std::string outcome(const std::string& fill, const std::string& comparator) {
    const std::string filled = std::string(program) + fill + "\nvar cmp = " + comparator + "\n";
    return qx_test::run_snippet(filled.c_str(), "a.sort(cmp)", true, sorted,
                                [](domain_manager& scopes, std::ostream& os) {
                                    os << "; fixed " << scopes.get_var("fixed").to_string();
                                });
}

// Unit tests run with the step hook armed; the shapes wait for it to be off.
struct hook_off {
    bool was = step_hook_armed.exchange(false);
    ~hook_off() { step_hook_armed.store(was); }
};

// Statements that fill a; a comparator of each shape the sort knows.
const char* const comparators[] = {"[](x, y) -> x < y", "[](x, y) -> y < x", "[](x, y) -> x <= y",
                                   "[](x, y) -> y <= x"};
const char* const fills[] = {
    // integers; whole floats; whole floats far apart (past 2^53 and near 2^62); -0
    "a = pattern(40, 1, 0)",
    "a = pattern(40, 1.0, 0)",
    "a = pattern(40, 1.0, 0.5 - 0.5)",
    "a = pattern(40, -1.0, 0.0)\na.push_back(-0.0)\na.push_back(0)\na.push_back(0.0)",
    "a = pattern(40, 1099511627776.0 * 1048576.0, 0.0)",
    "a = pattern(40, 1099511627776.0 * 4194304.0 - 1.0, 0.0)",
    // floats at and past the integers' range: 2^63 and beyond
    "a = pattern(40, 1099511627776.0 * 8388608.0, 0.0)",
    "a = pattern(40, 1000000000000.0 * 1000000000000.0 * 1000000.0, 0)",
    // whole floats with one that is not whole, with -0, with NaN, with infinity
    "a = pattern(40, 1.0, 0)\na.push_back(2.5)",
    "a = pattern(40, 1.0, 0)\na.push_back(-0.0)",
    "a = pattern(40, 1.0, 0)\na.push_back(0.0 / 0.0)",
    "a = pattern(40, 1.0, 0)\na.push_back(1.0 / 0.0)",
    // integers and whole floats of the same values, side by side
    "a = mixed(40)",
    "a = mixed(3)",
    // a constant element and a moved one among whole floats
    "a = pattern(20, 1.0, 0)\na.push_back(fixed)\nvar m = 4.0\na.push_back(move(m))",
    // past the insertion threshold by far
    "a = pattern(100, 3.0, 1.0)",
};

TEST(NumberSortKeys, KeyedSortsAgreeWithTheComparatorCalls) {
    hook_off off;
    for (const char* fill : fills) {
        for (const char* cmp : comparators) {
            const std::string keyed = outcome(fill, cmp);
            set_member_layouts_off(true);
            const std::string called = outcome(fill, cmp);
            set_member_layouts_off(false);
            EXPECT_EQ(keyed, called) << fill << " sorted by " << cmp;
        }
    }
}

// The table means what it says: floats that are whole, ties between records
// of one value, and values no integer holds.
TEST(NumberSortKeys, TheTableReachesItsValues) {
    hook_off off;
    const std::string whole = outcome(fills[1], comparators[0]);
    EXPECT_NE(whole.find(" -5f:"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("i@"), std::string::npos) << whole;
    const std::string ties = outcome(fills[12], comparators[0]);
    EXPECT_NE(ties.find(" 0i@"), std::string::npos) << ties;
    EXPECT_NE(ties.find(" 0f:"), std::string::npos) << ties;
    const std::string nan = outcome(fills[10], comparators[0]);
    EXPECT_NE(nan.find("nan"), std::string::npos) << nan;
}

}  // namespace

}  // namespace number_sort_keys_test
