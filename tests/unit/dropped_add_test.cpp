// "+=" whose value is dropped and whose right operand is no name or constant
// (total += f(x)) evaluates the right operand, reads the left one in place and
// steps it, without the operator's general handler. It must leave what
// evaluating the expression leaves, and what the general handler leaves (the
// switch for tests keeps that handler): the variables, their marks, the error
// text, and the effects of script code in the operands, in their order.
#include <gtest/gtest.h>

#include <string>

#include "runtime/layout.h"
#include "runtime/structure.h"
#include "support/snippet_run.h"

namespace dropped_add_test {

namespace {

using namespace qx;

const char* const program = R"(var log = ""
function mark(v)
    log += to_string(v)
    return v
end
struct counter
    var value = 0
    function bump(step)
        value += step
        return value
    end
end
struct temporary
    function size()
        return 2
    end
    function finalize()
        log += "f"
    end
end
var i = 3
var f = 2.5
link k = i
constant c = 4
var s = "abc"
var arr = {1, 2}
var nul = null
var o = new counter
var m = {"k": 1}.to_hash_map()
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
            for (const char* name : {"i", "f", "k", "c", "s", "arr", "nul", "m"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
            const any& o = scopes.get_var("o");
            os << "; o " << qx_test::marks(o);
            if (o.is<structure>()) os << " " << o.const_val<structure>().scope->get_var("value").to_string();
        });
}

struct add_case {
    const char* source;
    const char* answer;  // the outcome's first part
};

const add_case cases[] = {
    // a call on the right, as in a loop's total += f(x)
    {"i += mark(1)", "done"},
    {"f += mark(0.25)", "done"},
    {"k += mark(2)", "done"},
    {"i += o.bump(mark(5))", "done"},
    {"o.value += o.bump(mark(2))", "done"},
    {"arr[mark(1)] += mark(10)", "done"},
    {"m.k += mark(3)", "done"},
    // texts: appended, a number turned into text, a text onto a number
    {"s += mark(\"x\")", "done"},
    {"s += mark(12)", "done"},
    {"s += s + mark(\"y\")", "done"},
    {"i += mark(\"t\")", "Runtime Error: Unsupported operator operations(Add)."},
    // the right operand rebinds the left, or is a fresh record
    {"i += (i = 7)", "done"},
    {"i += (i = \"q\").size", "done"},
    {"k += mark(i := 2.5)", "done"},
    {"i += (new counter).bump(mark(4))", "done"},
    {"i += (new temporary).size()", "done"},
    {"i += (2)", "done"},
    // refusals, each after the right operand ran
    {"c += mark(1)", "Rondo Error:E000J"},
    {"nul += mark(1)", "Runtime Error: Unsupported operator operations(Add)."},
    {"arr += mark(1)", "Runtime Error: Unsupported operator operations(Add)."},
    {"undefined_name += mark(1)", "Runtime Error: Use of undefined variable \"undefined_name\"."},
    {"i += undefined_name.x", "Runtime Error: Use of undefined variable \"undefined_name\"."},
    {"o += mark(1)", "Runtime Error: Unsupported operator operations(Add)."},
    {"i += o.bump(mark(\"x\"))", "File \"<Unknown>\", line 9: Runtime Error: Unsupported operator operations(Add).\n>\tvalue += step\n"},
    {"i += o.bump()", "Runtime Error: Wrong size of arguments. Expected 2, provided 1"},
};

TEST(DroppedAdd, DroppedAddOfAResultLeavesWhatEvaluatingLeaves) {
    for (bool optimize : {false, true}) {
        for (const add_case& c : cases) {
            const std::string want = outcome(c.source, false, optimize);
            EXPECT_EQ(outcome(c.source, true, optimize), want) << c.source << (optimize ? " (optimized)" : "");
            // And what the operator's general handler leaves.
            set_member_layouts_off(true);
            const std::string general = outcome(c.source, true, optimize);
            set_member_layouts_off(false);
            EXPECT_EQ(general, want) << c.source << " (general)" << (optimize ? " (optimized)" : "");
            EXPECT_EQ(want.substr(0, want.find(';')), c.answer) << c.source;
        }
    }
}

}  // namespace

}  // namespace dropped_add_test
