// A call of a built-in function by its name (to_string, type, swap, ...) runs
// the function's direct routine once the callee's holder is recognised. Each
// case repeats one site several times, and must leave what the general call
// leaves (the switch for tests turns the direct routines off): the answers,
// the error text, the effects and the marks on the values. Both with the
// optimizer (the callee folded into the tree) and without it (read by name).
#include <gtest/gtest.h>

#include <string>

#include "runtime/layout.h"
#include "support/snippet_run.h"

namespace builtin_calls_test {

namespace {

using namespace qx;

const char* const program = R"(var log = ""
struct shown
    var n = 1
    function to_string()
        log += "s"
        return "shown" + n
    end
end
struct plain
    var n = 2
end
var num = 42
var flt = 2.5
var s = "héllo, wörld"
var empty = ""
var arr = {1, "two", {3}}
var other = "other"
constant fixed = 7
var sh = new shown
var pl = new plain
# The built-in names bound to other values in a function's own scope.
function shadowed(o, f)
    var to_string = f
    return to_string(o)
end
function rebound(f, g)
    var to_string = f
    return to_string(to_string = g)
end
function rebound_type()
    var type = clone(global.type)
    return type(type = global.to_string)
end
function in_turn(l)
    var to_string = l[0]
    var a = to_string(1)
    to_string = l[1]
    var b = to_string(1)
    to_string = l[2]
    var c = to_string(1)
    to_string = l[3]
    return {a, b, c, to_string(1)}
end
function repeat(o, f)
    var text = ""
    for i = 0, i < 3, ++i
        text += to_string(f(o)) + ";"
    end
    return text
end
)";

std::string outcome(const std::string& source, bool optimize) {
    return qx_test::run_snippet(
        program, source, optimize,
        [](runtime_type& rt, const expr_tree& tree) { return rt.parse_expr(tree.root).to_string(); },
        [](domain_manager& scopes, std::ostream& os) {
            os << "; log " << scopes.get_var("log").to_string();
            for (const char* name : {"num", "flt", "s", "empty", "arr", "other", "fixed", "sh"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
        });
}

// Each site runs three times; the lists meet several kinds of value at a site.
const char* const cases[] = {
    // every kind of argument, and values whose text runs script code
    "repeat({num, flt, s, empty, arr, null, sh, pl, 'c', true}, [](l) -> {to_string(l[0]), to_string(l[1]), "
    "to_string(l[2]), to_string(l[3]), to_string(l[4]), to_string(l[5]), to_string(l[6]), to_string(l[7]), "
    "to_string(l[8]), to_string(l[9])})",
    "repeat(s, [](o) -> to_string(o) + to_string(o.size) + to_string(fixed) + to_string(-0.0))",
    "repeat(num, [](o) -> to_string(o * 3) + \",\" + to_string(o + 0.5))",
    "repeat({num, \"12\", flt, true, 'a'}, [](l) -> {to_integer(l[0]), to_integer(l[1]), to_integer(l[2]), "
    "to_integer(l[3]), to_integer(l[4])})",
    "repeat({num, s, arr, sh, null, to_string}, [](l) -> {type(l[0]), type(l[1]), type(l[2]), type(l[3]), "
    "type(l[4]), type(l[5])})",
    "repeat({sh, pl}, [](l) -> {is_a(l[0], shown), is_a(l[1], shown), is_a(l[1], plain)})",
    // clone, move and swap change what their arguments hold or mark
    "repeat(arr, [](o) -> clone(o).push_back(1))",
    "repeat(s, [](o) -> move(o))",
    "repeat(0, [](o) -> swap(num, other))",
    "repeat(0, [](o) -> swap(fixed, num))",
    "repeat(0, [](o) -> {move(empty), empty})",
    // errors: the count, the types, and errors raised by an argument
    "repeat(0, [](o) -> to_string())",
    "repeat(0, [](o) -> to_string(1, 2))",
    "repeat(0, [](o) -> is_a(1, 2))",
    "repeat(\"x\", [](o) -> to_integer(o))",
    "repeat(0, [](o) -> to_string(1 + \"a\"[5]))",
    "repeat(0, [](o) -> to_string(...{1}))",
    "repeat(0, [](o) -> to_string(...{1, 2}))",
    // the name bound to something else in the caller's scope
    "repeat(5, [](o) -> shadowed(o, [](x) -> \"mine \" + x))",
    "repeat(5, [](o) -> shadowed(o, type))",
    "repeat(5, [](o) -> shadowed(o, clone(global.to_string)))",
    "repeat(5, [](o) -> shadowed(o, 3))",
    // an argument that rebinds the callee before the call
    "repeat(0, [](o) -> rebound(clone(global.to_string), type))",
    "repeat(0, [](o) -> rebound(clone(global.to_string), 4))",
    "repeat(0, [](o) -> rebound_type())",
    // one site meeting the built-in and a replacement in turn
    "repeat({global.to_string, [](x) -> \"lambda\", global.type, global.to_string}, in_turn)",
};

class BuiltinCalls : public testing::TestWithParam<bool> {};

TEST_P(BuiltinCalls, DirectCallsAgreeWithTheGeneralCall) {
    for (const char* c : cases) {
        const std::string direct = outcome(c, GetParam());
        set_member_layouts_off(true);
        const std::string general = outcome(c, GetParam());
        set_member_layouts_off(false);
        EXPECT_EQ(direct, general) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Optimizer, BuiltinCalls, testing::Values(true, false));

// The table means what it says: the calls ran and the errors are the ones meant.
TEST(BuiltinCallsTable, ReachesTheCallsAndTheErrors) {
    auto answer = [](const char* c) {
        const std::string o = outcome(c, true);
        return o.substr(0, o.find("; log"));
    };
    auto has = [&](const char* c, const char* text) { return answer(c).find(text) != std::string::npos; };
    EXPECT_EQ(answer(cases[1]), "héllo, wörld147-0;héllo, wörld147-0;héllo, wörld147-0;");
    EXPECT_TRUE(has(cases[0], "shown1"));
    EXPECT_TRUE(has(cases[11], "Wrong size of the arguments. Expected 1, provided 0"));
    EXPECT_TRUE(has(cases[12], "Wrong size of the arguments. Expected 1, provided 2"));
    EXPECT_EQ(answer(cases[18]), "mine 5;mine 5;mine 5;");
    EXPECT_EQ(answer(cases[20]), "5;5;5;");
    EXPECT_EQ(answer(cases[25]), "{1, lambda, qx::numeric, 1};{1, lambda, qx::numeric, 1};"
                                 "{1, lambda, qx::numeric, 1};");
}

}  // namespace

}  // namespace builtin_calls_test
