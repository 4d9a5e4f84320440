// An expression whose value is dropped (an expression statement, a loop's step)
// steps a number without a record for the increment's result. It must leave
// what evaluating the expression leaves: the variables, their marks, the error
// text, and the effects of script code in the operands.
#include <gtest/gtest.h>

#include <string>

#include "support/snippet_run.h"

namespace discarded_step_test {

namespace {

using namespace qx;

const char* const program = R"(var log = ""
function mark(v)
    log += to_string(v)
    return v
end
var i = 3
var f = 2.5
link k = i
constant c = 4
var s = "abc"
var arr = {1, 2}
var nul = null
var j = 3
var big = 5000
)";

std::string outcome(const std::string& source, bool dropped, bool optimize) {
    return qx_test::run_snippet(
        program, source, optimize,
        [dropped](runtime_type& rt, const expr_tree& tree) {
            if (dropped)
                rt.eval_discarded(tree.root);
            else
                rt.parse_expr(tree.root);
            return std::string("done");
        },
        [](domain_manager& scopes, std::ostream& os) {
            os << "; log " << scopes.get_var("log").to_string();
            for (const char* name : {"i", "f", "k", "c", "s", "arr", "j", "big"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
        });
}

struct step_case {
    const char* source;
    const char* answer;  // the outcome's first part
};

const step_case cases[] = {
    {"i++", "done"},
    {"++i", "done"},
    {"i--", "done"},
    {"--f", "done"},
    {"k++", "done"},
    {"arr[1]++", "done"},
    {"++arr[mark(0)]", "done"},
    {"c++", "Rondo Error:E000K"},
    {"s++", "Rondo Error:E0006"},
    {"nul--", "Rondo Error:E0006"},
    {"undefined_name++", "Runtime Error: Use of undefined variable \"undefined_name\"."},
    {"i = i + 1", "done"},
    {"big++", "done"},
    {"--big", "done"},
    {"j--", "done"},
    {"mark(i)", "done"},
};

TEST(DiscardedStep, DroppedIncrementLeavesWhatEvaluatingLeaves) {
    for (bool optimize : {false, true}) {
        for (const step_case& c : cases) {
            const std::string want = outcome(c.source, false, optimize);
            EXPECT_EQ(outcome(c.source, true, optimize), want) << c.source << (optimize ? " (optimized)" : "");
            EXPECT_EQ(want.substr(0, want.find(';')), c.answer) << c.source;
        }
    }
}

}  // namespace

}  // namespace discarded_step_test
