// split with one delimiter byte searches for it; with more it reads each byte
// against a table. The same delimiter given twice takes the table, so the two
// answers must agree piece by piece for every text.
#include <gtest/gtest.h>

#include <string>

#include "support/snippet_run.h"

namespace string_split_test {

namespace {

using namespace qx;

const char* const program = R"(var nul = "a" + char.from_ascii(0) + "," + char.from_ascii(0)
var long = ""
for i = 0, i < 300, ++i
    long += ",,piece" + i + ","
end
constant fixed = ",x,,y,"
var texts = {"", ",", ",,,", "a", "abc", "a,b", ",a", "a,", ",a,,b,", "é,ü,,ß", nul, long, fixed, " , ,"}
# Each piece with its length, so pieces holding the delimiter would show.
function pieces(list)
    var out = to_string(list.size) + ":"
    foreach p in list
        out += "[" + p + "]" + p.size
    end
    return out
end
function both(t, d)
    var one = pieces(t.split({d}))
    var table = pieces(t.split({d, d}))
    if one != table
        return "differ: " + one + " / " + table
    end
    return one
end
)";

std::string answer(const std::string& source) {
    return qx_test::run_snippet(
        program, source, true,
        [](runtime_type& rt, const expr_tree& tree) { return rt.parse_expr(tree.root).to_string(); },
        [](domain_manager&, std::ostream&) {});
}

TEST(StringSplit, OneDelimiterAgreesWithTheTable) {
    for (const char* d : {"','", "' '", "'a'", "'\\0'"}) {
        for (int i = 0; i < 14; ++i) {
            const std::string source = "both(texts[" + std::to_string(i) + "], " + d + ")";
            const std::string got = answer(source);
            EXPECT_EQ(got.find("differ"), std::string::npos) << source << ": " << got;
            EXPECT_EQ(got.find("Error"), std::string::npos) << source << ": " << got;
        }
    }
}

TEST(StringSplit, PiecesAndReceivers) {
    EXPECT_EQ(answer("both(\"\", ',')"), "0:");
    EXPECT_EQ(answer("both(\",,,\", ',')"), "0:");
    EXPECT_EQ(answer("both(\",a,,b,\", ',')"), "2:[a]1[b]1");
    EXPECT_EQ(answer("both(\"é,ü,,ß\", ',')"), "3:[é]2[ü]2[ß]2");
    EXPECT_EQ(answer("both(fixed, ',')"), "2:[x]1[y]1");
    EXPECT_EQ(answer("pieces(move(long).split({','})).size > 1000"), "true");
    EXPECT_EQ(answer("pieces(\"a b\".split({' '}))"), "2:[a]1[b]1");
    // the delimiters' types are checked before any piece is made
    EXPECT_NE(answer("\"a,b\".split({\",\"})").find("E0006"), std::string::npos);
    EXPECT_NE(answer("\"a,b\".split({',', 1})").find("E0006"), std::string::npos);
}

}  // namespace

}  // namespace string_split_test
