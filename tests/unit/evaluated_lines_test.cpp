// Lines whose right side no compiled form takes (t = gcnew S, t = f(x)) and
// lines that are a call or another expression with no step of eval_discarded
// (f(x), s.m(), i /= 2) run through a form that evaluates them the general way
// without eval_discarded's wrapper. Each must leave what eval_discarded leaves:
// the variables, their marks and records, the error text, and the effects of
// script code on the right (which may rebind or refuse the target), in order.
#include <gtest/gtest.h>

#include <string>

#include "statement/compiled/forms.h"
#include "support/compiled_both_ways.h"
#include "support/snippet_run.h"

namespace evaluated_lines_test {

namespace {

using namespace qx;

const char* const program = R"(var log = ""
function mark(v)
    log += to_string(v)
    return v
end
struct S
    var v = 0
    function m()
        log += "m"
        return v
    end
end
var t = 0
var i = 3
var f = 2.5
var s = "abc"
link k = i
constant c = 4
var mv = 5
move(mv)
var arr = {1, 2}
var o = new S
var g = gcnew S
function rebind(v)
    t = v
    i = "x"
    return v + 1
end
function refuse()
    throw "no"
end
)";

// dropped: the line's form; else eval_discarded. form: whether the form took
// the line (is not the general path).
std::string outcome(const std::string& source, bool dropped, bool& form) {
    return qx_test::run_snippet(
        program, source, false,
        [dropped, &form](runtime_type& rt, const expr_tree& tree) {
            if (!dropped) {
                rt.eval_discarded(tree.root);
                return std::string("done");
            }
            compiled::line ln(tree.root);
            form = !ln.general();
            ln(rt);
            return std::string("done");
        },
        [](domain_manager& scopes, std::ostream& os) {
            os << "; log " << scopes.get_var("log").to_string();
            const any* seen[8] = {};
            const char* const names[] = {"t", "i", "f", "s", "k", "c", "mv", "arr"};
            for (std::size_t n = 0; n < std::size(names); ++n) {
                const any& v = scopes.get_var(names[n]);
                seen[n] = &v;
                os << "; " << names[n] << " " << qx_test::compiled_both_ways::describe(v);
                for (std::size_t j = 0; j < n; ++j)
                    if (v.content && seen[j]->content == v.content) os << " shares " << names[j];
            }
        });
}

struct line_case {
    const char* source;
    const char* answer;  // the outcome's first part
    bool form;           // the form takes the line
};

const line_case cases[] = {
    // name = an expression no form takes, into each kind of target
    {"t = gcnew S", "done", true},
    {"t = new S", "done", true},
    {"t = mark(7)", "done", true},
    {"t = mark(2000)", "done", true},
    {"t = mark(1.5)", "done", true},
    {"t = mark(\"q\")", "done", true},
    {"t = mark(true)", "done", true},
    {"t = {1, mark(2)}", "done", true},
    {"t = \"lit\"", "done", true},
    {"f = mark(0.0 / 0.0)", "done", true},
    {"k = mark(9)", "done", true},
    {"i = mark(k)", "done", true},
    {"mv = mark(6)", "Rondo Error:E000J", true},
    {"arr = mark(arr)", "done", true},
    {"t = o.m()", "done", true},
    {"t = (mark(3))", "done", true},
    {"t = to_string(mark(12))", "done", true},
    {"t = o", "done", true},
    {"t = o.v", "done", true},
    // the right side rebinds or refuses the target, or fails
    {"t = rebind(5)", "done", true},
    {"i = rebind(6)", "done", true},
    {"c = mark(1)", "Rondo Error:E000J", true},
    {"t = refuse()", "File \"<Unknown>\", line 30: Runtime Error: Throwing unsupported exception.\n>\tthrow \"no\"\n", true},
    {"t = undefined_name()", "Runtime Error: Use of undefined variable \"undefined_name\".", true},
    {"undefined_name = mark(1)", "Runtime Error: Use of undefined variable \"undefined_name\".", true},
    {"t = o.nothing()", "Runtime Error: Struct \"S\" have no member called \"nothing\".", true},
    {"t = mark()", "Runtime Error: Wrong size of arguments. Expected 1, provided 0", true},
    // dropped expressions
    {"mark(1)", "done", true},
    {"o.m()", "done", true},
    {"new S", "done", true},
    {"gcnew S", "done", true},
    {"i /= mark(2)", "done", true},
    {"f %= 2", "done", true},
    {"c /= 2", "Rondo Error:E000J", true},
    {"mark(1) + mark(2)", "done", true},
    {"refuse()", "File \"<Unknown>\", line 30: Runtime Error: Throwing unsupported exception.\n>\tthrow \"no\"\n", true},
    {"t := mark(4)", "done", true},
    {"k", "done", false},
};

TEST(EvaluatedLines, LeaveWhatEvalDiscardedLeaves) {
    int forms = 0;
    for (const line_case& c : cases) {
        bool form = false;
        const std::string want = outcome(c.source, false, form);
        const std::string got = outcome(c.source, true, form);
        EXPECT_EQ(got, want) << c.source;
        EXPECT_EQ(want.substr(0, want.find(';')), c.answer) << c.source;
        EXPECT_EQ(form, c.form) << c.source;
        forms += form;
    }
    EXPECT_GT(forms, 30);
}

// The same lines as statements, once and in loops, against the tree walk: the
// errors with their positions, and a line whose right side assigns the target.
const qx_test::compiled_both_ways::body_case bodies[] = {
    {"calls_into_each_target",
     "function g(v)\n return v\nend\nt = g(5)\nu = g(1.5)\nli = g(8)\nll = g(9)\nmv = g(2)\ns = g(\"x\")\n"
     "flag = g(true)\nnan = g(nan)\narr = g({1, 2})\n"},
    {"a_call_assigning_the_target",
     "function g(v)\n t = v * 2\n u = t\n return v\nend\nt = g(4)\nfor k = 0, k < 3, ++k\n t = g(k)\n u = u + t\nend\n"},
    {"structures_made_and_dropped",
     "struct P\n var x = 1\n function get()\n  return x\n end\nend\nvar p = gcnew P\nt = gcnew P\nt = p.get()\n"
     "p.get()\nnew P\nfor k = 0, k < 3, ++k\n p = gcnew P\n u = p.get()\n p.get()\nend\n"},
    {"into_a_constant",
     "function g(v)\n return v\nend\nt = g(1)\nci = g(2)\n"},
    {"a_right_side_that_throws",
     "function g(v)\n throw \"e\"\nend\nt = 1\nfor k = 0, k < 3, ++k\n t = k\n if k == 1\n  u = g(k)\n end\nend\n"},
    {"a_call_of_nothing",
     "t = 1\nfor k = 0, k < 3, ++k\n t = k\n u = nothing_here(k)\nend\n"},
    {"compound_lines_dropped",
     "function g(v)\n return v\nend\ni /= g(2)\nf %= g(2)\nt = 9\nt /= 3\nci /= 2\n"},
};

TEST(EvaluatedLines, StatementsLeaveWhatTheTreeWalkLeaves) {
    for (const auto& c : bodies) qx_test::compiled_both_ways::compare_both_ways(c);
}

}  // namespace

}  // namespace evaluated_lines_test
