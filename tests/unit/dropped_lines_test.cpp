// Lines whose value nobody reads and which have no step of their own (a call,
// a member call, any other expression) run their tree's handler straight from
// a compiled body's entry. They must leave what the tree walk leaves: the same
// variables, marks, sharing and the same error at the same line, whether the
// callee is a script function, a native, a member, a site that turns general,
// a callee that rebinds the name it was called through, or one that throws.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

#include "runtime/layout.h"
#include "support/compiled_both_ways.h"

namespace dropped_lines_test {

namespace {

using namespace qx;
using namespace qx_test::compiled_both_ways;

const char* const definitions = R"(function f0()
 t += 1
 return t
end
function f1(p)
 u += p
 return p
end
function same(p)
 return p
end
function fails(k)
 return k + nosuch
end
struct counter
 var value = 0
 function step()
  value += 1
  return value
 end
 function by(k)
  value += k
  return this
 end
end
var c = new counter
var g = f1
var h = null
function me()
 h = 0
 t += 10
 return 2
end
function make()
 function only()
  h = null
  var junk = {t, t}
  t += 100
  return junk
 end
 return only
end
)";

const body_case cases[] = {
    {"script_callee", "f0()\nf0()\nf1(i)\nf1(f)\nf1(li)\nf1(mv)\n"},
    // The value dropped is a record of each kind and mark, or a temporary.
    {"values_dropped", "same(li)\nsame(ll)\nsame(ci)\nsame(mv)\nsame(arr)\nsame(s + \"x\")\nsame(carr)\nsame(marr)\n"},
    {"native_callees", "to_string(t)\narr.push_back(t)\ns.size\nmove(mv)\nempty.push_back(mv)\n"},
    {"member_calls", "c.step()\nc.by(2)\nc.by(i).step()\nt = c.value\n"},
    {"other_expressions", "arr[1]\nt + 1\n-f\nt == i\nb && flag\ns + s\n{i, f}\n"},
    // A site that met a script function meets a native, then a non-callable.
    {"site_turns_general", "g(i)\ng = to_string\ns = g(t)\n"},
    {"site_meets_a_non_callable", "g = f0\ng()\ng = 5\ng()\n"},
    {"callee_rebinds_its_name", "h = me\nh()\nt += h\n"},
    {"callee_drops_its_only_record", "h = make()\nh()\nu = t\n"},
    {"error_in_the_callee", "f0()\nfails(1)\nf0()\n"},
    {"error_at_a_native", "f0()\narr.nosuch()\n"},
    {"error_calling_no_function", "f0()\nt()\n"},
    {"wrong_count", "f0()\nf1()\n"},
    // An if whose body is the one line, an if ... else of two, and lines in a
    // function body and beside break and continue.
    {"in_ifs", "if b\n f0()\nend\nif flag\n f0()\nend\nif flag\n f0()\nelse\n c.step()\nend\n"},
    {"in_a_function_body", "function calls()\n f0()\n c.step()\n same(s)\n return t\nend\nu = calls()\n"},
    {"beside_break_and_continue",
     "for k = 0, k < 4, ++k\n f0()\n if k == 1\n  continue\n end\n if k == 2\n  break\n end\n f1(k)\nend\n"},
    {"recursion_through_lines",
     "function deep(n)\n if n > 0\n  deep(n - 1)\n  f0()\n end\n return n\nend\ndeep(40)\n"},
};

// The definitions, then the body once and three times in a loop, both ways.
void compare(const body_case& c) {
    const std::string head = std::string(prelude) + definitions;
    const std::string once = head + c.body;
    const std::string looped = head + "for q = 0, q < 3, ++q\n" + c.body + "end\n";
    EXPECT_EQ(outcome(once, false), reference_outcome(once)) << c.name << " (once)";
    EXPECT_EQ(outcome(looped, false), reference_outcome(looped)) << c.name << " (in a loop)";
}

}  // namespace

TEST(DroppedLines, LeaveWhatTheTreeWalkLeaves) {
    for (const body_case& c : cases) compare(c);
}

}  // namespace dropped_lines_test
