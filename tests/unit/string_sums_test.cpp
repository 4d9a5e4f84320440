// a + b + c + ... runs as one step over its operands, the text sized once, also
// on the right of "+=". Each must leave what the nested adds leave (the switch
// for tests keeps the nested form): answers,
// error texts, what every variable holds afterwards and its marks, and the
// order in which script code inside the operands ran.
#include <gtest/gtest.h>

#include <string>

#include "runtime/layout.h"
#include "support/snippet_run.h"

namespace string_sums_test {

namespace {

using namespace qx;

const char* const program = R"qx(var log = ""
struct noisy
    var k = 1
    function to_string()
        log += "n" + k
        k += 1
        return "<" + k + ">"
    end
end
var s = "héllo"
var t = "x"
var empty = ""
var num = 3
var nz = new noisy
var arr = {"a", "b"}
constant fixed = "f"
link linked = t
function touch(v)
    log += "(" + v + ")"
    return v
end
function grow()
    s += "!"
    return "g"
end
# x += a + b as a statement: onto a parameter (shared with its argument), an
# element, a name read after script code changed an operand.
function add_to(x, a, b)
    x += a + b
    return x
end
function add_three(x, a, b, c)
    x += a + b + c
    return x
end
function add_elem(i, a, b)
    arr[touch(i)] += a + b
    return arr
end
function add_grown()
    t += grow() + s
    return t
end
function again(x, f)
    var out = ""
    for i = 0, i < 3, ++i
        out += to_string(f(x)) + ";"
    end
    return out
end
)qx";

std::string outcome(const std::string& source) {
    return qx_test::run_snippet(
        program, source, true,
        [](runtime_type& rt, const expr_tree& tree) { return rt.parse_expr(tree.root).to_string(); },
        [](domain_manager& scopes, std::ostream& os) {
            os << "; log " << scopes.get_var("log").to_string();
            for (const char* name : {"s", "t", "empty", "num", "nz", "arr", "fixed", "linked"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
        });
}

// Each runs three times at one site, inside a lambda given to again.
const char* const cases[] = {
    // chains of strings: temporaries, variables, the same variable, multi-byte text
    "again(s, [](o) -> o + o + o)",
    "again(s, [](o) -> to_string(1) + o + empty + \",\" + o)",
    "again(s, [](o) -> empty + empty + empty)",
    "again(s, [](o) -> \"\" + o + \"\" + \"é\")",
    "again(s, [](o) -> (o + \"a\") + (\"b\" + o) + \"c\")",
    // operands of other types: numbers, text forms that run script code
    "again(s, [](o) -> 1 + 2 + 3 + num)",
    "again(s, [](o) -> 1.5 + 2 + 3)",
    "again(s, [](o) -> o + 1 + 2.5 + 'c' + true + null + arr)",
    "again(s, [](o) -> o + nz + nz + touch(\"t\"))",
    "again(s, [](o) -> touch(\"a\") + touch(\"b\") + touch(\"c\") + touch(\"d\"))",
    "again(s, [](o) -> o + grow() + o + grow())",
    // errors inside a chain, and their order against script code
    "again(s, [](o) -> 1 + 2 + \"x\")",
    "again(s, [](o) -> o + touch(\"a\") + null)",
    "again(s, [](o) -> touch(\"a\") + nz + (1 + \"b\"))",
    "again(s, [](o) -> null + o + o)",
    // longer than one step takes
    "again(s, [](o) -> o + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19)",
    "again(s, [](o) -> 0 + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18)",
    // x += a + b as a value
    "again(s, [](o) -> t += o + \"-\")",
    "again(s, [](o) -> (t += o + \"v\") + \"=\")",
    // x += a + b as a statement: a variable, itself, a linked name, a constant,
    // a number, a temporary, an element, operands whose text runs script code
    "again(s, [](o) -> add_to(t, o, \"-\"))",
    "again(s, [](o) -> add_to(t, t, \"-\"))",
    "again(s, [](o) -> add_to(t, \"-\", t))",
    "again(s, [](o) -> add_three(t, t, \"-\", t))",
    "again(s, [](o) -> add_three(t, o, \"\", \"é\"))",
    "again(s, [](o) -> add_to(linked, o, \"+\"))",
    "again(s, [](o) -> add_to(fixed, o, \"+\"))",
    "again(s, [](o) -> add_to(num, 1, 2))",
    "again(s, [](o) -> add_to(num, o, \"+\"))",
    "again(s, [](o) -> add_to(empty, empty, empty))",
    "again(s, [](o) -> add_three(t, nz, \"|\", nz))",
    "again(s, [](o) -> add_grown())",
    "again(s, [](o) -> add_to(t, o, null))",
    "again(s, [](o) -> add_three(t, 1, 2, o))",
    "again(s, [](o) -> add_elem(0, arr[1], \"!\"))",
    "again(s, [](o) -> add_elem(1, t, \"?\"))",
    "again(s, [](o) -> add_to(move(t), o, \"m\"))",
    "again(s, [](o) -> add_to(to_string(5), o, \"m\"))",
    // to_string(x) as a right operand: whole numbers (their text goes straight
    // into the sum), and every other argument, count and callee
    "again(s, [](o) -> o + to_string(1) + to_string(-9223372036854775807 - 1) + to_string(num))",
    "again(s, [](o) -> empty + to_string(0) + \"é\" + to_string(-0))",
    "again(s, [](o) -> o + to_string(2.5) + to_string(num / 2) + to_string(1e300))",
    "again(s, [](o) -> o + to_string(nz) + to_string(o) + to_string(null) + to_string(arr))",
    "again(s, [](o) -> o + to_string(grow()) + o + to_string(touch(num)))",
    "again(s, [](o) -> o + to_string() + \"x\")",
    "again(s, [](o) -> o + to_string(1, 2) + \"x\")",
    "again(s, [](o) -> num + to_string(1) + o)",
    "again(s, [](o) -> o + 1 + to_string(num) + 2.5)",
    "again(s, [](o) -> 1 + 2 + to_string(3) + to_string(4))",
    "again(s, [](o) -> o + to_string(1) + to_string(2) + to_string(3) + to_string(4) + to_string(5) + to_string(6)"
    " + to_string(7) + to_string(8) + to_string(9) + to_string(10) + to_string(11) + to_string(12) + to_string(13)"
    " + to_string(14) + to_string(15) + to_string(16) + to_string(17))",
    "again(s, [](o) -> o + (to_string(1) + to_string(2)) + to_string(3))",
};

TEST(StringSums, OneStepAgreesWithTheNestedAdds) {
    for (const char* c : cases) {
        const std::string fast = outcome(c);
        set_member_layouts_off(true);
        const std::string general = outcome(c);
        set_member_layouts_off(false);
        EXPECT_EQ(fast, general) << c;
    }
}

// The table means what it says: the sums ran and the errors are the ones meant.
TEST(StringSums, TheTableReachesTheSumsAndTheErrors) {
    auto answer = [](const char* c) {
        const std::string o = outcome(c);
        return o.substr(0, o.find("; log"));
    };
    EXPECT_EQ(answer(cases[0]), "héllohéllohéllo;héllohéllohéllo;héllohéllohéllo;");
    EXPECT_EQ(answer(cases[5]), "9;9;9;");
    EXPECT_NE(answer(cases[11]).find("Unsupported operator operations(Add)."), std::string::npos);
    EXPECT_NE(outcome(cases[19]).find("; t xhéllo-héllo-héllo- "), std::string::npos);
    EXPECT_EQ(answer(cases[20]), "xx-;xx-xx--;xx-xx--xx-xx---;");
    EXPECT_NE(answer(cases[25]).find("E000J"), std::string::npos);
    EXPECT_EQ(answer(cases[37]), "héllo1-92233720368547758083;héllo1-92233720368547758083;héllo1-92233720368547758083;");
    EXPECT_NE(answer(cases[44]).find("Unsupported operator operations(Add)."), std::string::npos);
}

}  // namespace

}  // namespace string_sums_test
