// A built-in method's direct routine gets its object and arguments held in
// place, only as many as the call has. Each case runs one call site three
// times and must leave what the general call leaves (the switch for tests
// turns the direct routines off): answers, errors (an argument that fails
// after the ones before it were made), effects and marks, for receivers and
// arguments that are plain, linked, constant and moved.
#include <gtest/gtest.h>

#include <string>

#include "runtime/layout.h"
#include "support/snippet_run.h"

namespace direct_method_args_test {

namespace {

using namespace qx;

const char* const program = R"(var s = "héllo, wörld"
var empty = ""
var long_text = ""
for k = 0, k < 300, ++k
    long_text += "ab,"
end
constant fixed = "fixed, text"
var linked_to = "linked"
link ll = linked_to
var moved = "moved"
var arr = {1, "two", 3.5}
constant carr = {1, 2}
var log = ""
function repeat(o, f)
    var text = ""
    for i = 0, i < 3, ++i
        text += to_string(f(o)) + ";"
    end
    return text
end
)";

std::string outcome(const std::string& source) {
    return qx_test::run_snippet(
        program, source, true,
        [](runtime_type& rt, const expr_tree& tree) {
            const any v = rt.parse_expr(tree.root);
            return v.to_string() + " " + qx_test::marks(v);
        },
        [](domain_manager& scopes, std::ostream& os) {
            for (const char* name : {"s", "empty", "fixed", "linked_to", "ll", "moved", "arr", "carr", "log"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
            os << "; long " << scopes.get_var("long_text").const_val<std::string>().size();
        });
}

const char* const cases[] = {
    // no argument, one, two, three (the most held in place)
    "repeat(s, [](o) -> o.size())",
    "repeat(s, [](o) -> o.find(\"ö\", 0))",
    "repeat(s, [](o) -> o.substr(1, 4))",
    "repeat(s, [](o) -> o.replace(0, 1, \"H\"))",
    "repeat(long_text, [](o) -> o.split({','}).size)",
    "repeat(long_text, [](o) -> o.rfind(\"ab\", -1))",
    "repeat(empty, [](o) -> {o.find(\"x\", 0), o.split({','}), o.trim()})",
    // receivers and arguments linked, constant and moved
    "repeat(fixed, [](o) -> o.substr(o.find(\",\", 0) + 1, -1).trim())",
    "repeat(ll, [](o) -> o.append(linked_to))",
    "repeat(moved, [](o) -> o.append(move(moved)))",
    "repeat(arr, [](o) -> o.push_back(carr))",
    "repeat(carr, [](o) -> o.push_back(1))",
    "repeat(arr, [](o) -> o.push_back(move(arr[0])))",
    // an argument fails: first, second or third, after the others were made
    "repeat(s, [](o) -> o.replace(\"x\"[3], 1, \"H\"))",
    "repeat(s, [](o) -> o.replace(0, (log += \"a\")[9], \"H\"))",
    "repeat(s, [](o) -> o.replace((log += \"b\").size, 1, 1 + {}))",
    // wrong count and wrong types
    "repeat(s, [](o) -> o.replace(0, 1))",
    "repeat(s, [](o) -> o.find(1, 0))",
    "repeat(s, [](o) -> o.substr(\"a\", 1))",
    // an argument that rebinds the receiver's variable
    "repeat(s, [](o) -> o.substr((s = \"xyz\").size - 2, 1))",
    // too many to hold in place, and an array expanded
    "repeat(s, [](o) -> o.replace(0, 1, \"H\", 4))",
    "repeat(s, [](o) -> o.substr({1, 2}...))",
};

TEST(DirectMethodArgs, DirectCallsAgreeWithTheGeneralCall) {
    for (const char* c : cases) {
        const std::string direct = outcome(c);
        set_member_layouts_off(true);
        const std::string general = outcome(c);
        set_member_layouts_off(false);
        EXPECT_EQ(direct, general) << c;
    }
}

// The table means what it says: the calls ran and the errors are the ones meant.
TEST(DirectMethodArgs, TheTableReachesTheCallsAndTheErrors) {
    auto answer = [](const char* c) {
        const std::string o = outcome(c);
        return o.substr(0, o.find("; s "));
    };
    auto has = [&](const char* c, const char* text) { return answer(c).find(text) != std::string::npos; };
    EXPECT_EQ(answer(cases[1]), "9;9;9; 00");  // bytes
    EXPECT_EQ(answer(cases[4]), "300;300;300; 00");
    EXPECT_TRUE(has(cases[13], "Out of range."));
    EXPECT_TRUE(has(cases[14], "Out of range."));
    EXPECT_TRUE(has(cases[15], "Unsupported operator operations(Add)."));
    EXPECT_TRUE(has(cases[16], "Wrong size of the arguments. Expected 4, provided 3"));
    EXPECT_TRUE(has(cases[20], "Wrong size of the arguments. Expected 4, provided 5"));
}

}  // namespace

}  // namespace direct_method_args_test
