// A condition is read without a record for the comparison or logic at its top.
// That shortcut must give what evaluating the expression and reading a boolean
// gives: the answer or the error text, the effects of script code it runs (and
// their order), and the marks left on the values. Every source below runs both
// ways, each in a fresh program, and the outcomes are compared.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/snippet_run.h"

namespace condition_paths_test {

namespace {

using namespace qx;

// mark(v) logs v and gives it back; box compares through a script member and
// logs it; make(n) gives a box whose finalizer logs n.
const char* const program = R"(var log = ""
function mark(v)
    log += v
    return v
end
struct box
    var v = 0
    function equal(other)
        log += "e"
        return v == other.v
    end
    function finalize()
        log += "f" + v
    end
end
function make(n)
    var o = new box
    o.v = n
    return o
end
var b1 = make(1)
var b2 = make(1)
var i = 3
var f = 2.5
var big = 9223372036854775807
var nan = 1 % 0
var s = "abc"
var t = true
var nul = null
link k = i
constant c = 4
var arr = {1, 2}
)";

using path = std::function<bool(runtime_type&, const expr_tree&)>;

bool fast(runtime_type& rt, const expr_tree& tree) { return rt.eval_condition(tree.root); }
bool general(runtime_type& rt, const expr_tree& tree) { return rt.parse_expr(tree.root).const_val<bool>(); }

std::string outcome(const std::string& source, const path& how, bool optimize) {
    return qx_test::run_snippet(
        program, source, optimize,
        [&](runtime_type& rt, const expr_tree& tree) { return std::string(how(rt, tree) ? "true" : "false"); },
        [](domain_manager& scopes, std::ostream& os) {
            os << "; log " << scopes.get_var("log").to_string();
            for (const char* name : {"i", "k", "c", "s", "b1", "nul"})
                os << "; " << name << " " << qx_test::marks(scopes.get_var(name));
        });
}

struct condition_case {
    const char* source;
    const char* answer;  // the outcome's first part, to know the table means what it says
};

const condition_case cases[] = {
    // numbers: integers, floats, NaN, mixed, large
    {"i < 4", "true"},
    {"i > 4", "false"},
    {"i <= 3", "true"},
    {"i >= 3.5", "false"},
    {"i == 3.0", "true"},
    {"i != 3", "false"},
    {"f < i", "true"},
    {"nan < 1", "false"},
    {"nan >= nan", "false"},
    {"nan == nan", "false"},
    {"nan != nan", "true"},
    {"big > big - 1", "true"},
    {"big == big + 0.0", "true"},
    {"-0.0 == 0", "true"},
    // booleans, strings, null, mixed types
    {"t == true", "true"},
    {"t != false", "true"},
    {"t < false", "Runtime Error: Unsupported operator operations(Und)."},
    {"s < \"abd\"", "true"},
    {"s >= \"abc\"", "true"},
    {"s == \"abc\"", "true"},
    {"s != \"abc\"", "false"},
    {"i == s", "false"},
    {"i > s", "Runtime Error: Unsupported operator operations(Abo)."},
    {"nul == null", "true"},
    {"nul != i", "true"},
    {"nul <= 1", "Runtime Error: Unsupported operator operations(Ueq)."},
    {"arr == {1, 2}", "true"},
    {"arr < arr", "Runtime Error: Unsupported operator operations(Und)."},
    // structures whose equality is script code, and their finalizers
    {"b1 == b2", "true"},
    {"b1 != b2", "false"},
    {"b1 < b2", "Runtime Error: Unsupported operator operations(Und)."},
    {"make(2) == make(3)", "false"},
    {"make(4).v < make(5).v", "true"},
    // values marked temporary, linked and constant
    {"move(i) == 3", "true"},
    {"move(c) < 5", "true"},
    {"k == i", "true"},
    {"c >= k", "true"},
    {"(k := 4) == i", "false"},
    // evaluation order and short-circuit
    {"mark(1) < mark(2)", "true"},
    {"mark(1) == mark(2)", "false"},
    {"false && mark(true)", "false"},
    {"i > 5 && mark(true)", "false"},
    {"true || mark(false)", "true"},
    {"mark(true) && mark(false)", "false"},
    {"mark(false) || mark(true)", "true"},
    {"mark(true) && mark(1)", "Rondo Error:E0006"},
    // "!" and parentheses
    {"!t", "false"},
    {"not (i < 2)", "true"},
    {"!(mark(i) > 2 && t)", "false"},
    {"!!t", "true"},
    {"!i", "Runtime Error: Unsupported operator operations(Not)."},
    {"!!i", "Runtime Error: Unsupported operator operations(Not)."},
    {"!(i)", "Runtime Error: Unsupported operator operations(Not)."},
    {"!(i && t)", "Rondo Error:E0006"},
    {"((i < 4))", "true"},
    // conditions that are no boolean, and roots the shortcut leaves alone
    {"i", "Rondo Error:E0006"},
    {"(i)", "Rondo Error:E0006"},
    {"nul", "Rondo Error:E0006"},
    {"i && t", "Rondo Error:E0006"},
    {"t || i", "true"},
    {"false || i", "Rondo Error:E0006"},
    {"t ? i < 4 : false", "true"},
    {"mark(t)", "true"},
    {"undefined_name < 1", "Runtime Error: Use of undefined variable \"undefined_name\"."},
};

TEST(ConditionPaths, ShortcutAgreesWithEvaluatingTheExpression) {
    for (bool optimize : {false, true}) {
        for (const condition_case& c : cases) {
            const std::string want = outcome(c.source, general, optimize);
            EXPECT_EQ(outcome(c.source, fast, optimize), want) << c.source << (optimize ? " (optimized)" : "");
            EXPECT_EQ(want.substr(0, want.find(';')), c.answer) << c.source;
        }
    }
}

// Strings compared by their bytes: empty, lengths, multibyte text, NUL bytes,
// other types, temporaries. A suite of its own, so each runs well within time.
const condition_case string_cases[] = {
    {"\"\" == \"\"", "true"},
    {"s != \"\"", "true"},
    {"s == \"ab\"", "false"},
    {"s == \"abcd\"", "false"},
    {"\"\u00e9t\u00e9\" == \"\u00e9t\u00e9\"", "true"},
    {"\"\u00e9\" != \"e\"", "true"},
    {"(\"a\" + char.from_ascii(0) + \"b\") == (\"a\" + char.from_ascii(0) + \"b\")", "true"},
    {"(\"a\" + char.from_ascii(0) + \"b\") != (\"a\" + char.from_ascii(0) + \"c\")", "true"},
    {"(\"a\" + char.from_ascii(0)) == \"a\"", "false"},
    {"s == s[0]", "false"},
    {"s.substr(0, 1) != s[0]", "true"},
    {"mark(\"x\") == mark(\"x\")", "true"},
    {"move(s) == \"abc\"", "true"},
};

TEST(StringConditionPaths, ShortcutAgreesWithEvaluatingTheExpression) {
    for (bool optimize : {false, true}) {
        for (const condition_case& c : string_cases) {
            const std::string want = outcome(c.source, general, optimize);
            EXPECT_EQ(outcome(c.source, fast, optimize), want) << c.source << (optimize ? " (optimized)" : "");
            EXPECT_EQ(want.substr(0, want.find(';')), c.answer) << c.source;
        }
    }
}

}  // namespace

}  // namespace condition_paths_test
