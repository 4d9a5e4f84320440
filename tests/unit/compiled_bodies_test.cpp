// Function bodies whose statements run compiled (an if returning, a return of
// a name, constant or sum of calls, compound assignments fed by calls) must
// leave what the tree walk leaves: the same values, marks, protection and
// sharing of every variable of the prelude, and the same error at the same
// line. Each body runs once and three times in a loop, both ways; the
// reference also leaves each operator to its own handler.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

#include "runtime/layout.h"
#include "statement/statement.h"
#include "support/compiled_both_ways.h"

namespace compiled_bodies_test {

namespace {

using namespace qx_test::compiled_both_ways;

// Functions defined before each body: recursive shapes, a callee that
// rebinds the caller's variables, returns of every kind of record.
const char* const functions = R"(function fib(n)
 if n < 2
  return n
 end
 return fib(n - 1) + fib(n - 2)
end
function down(n)
 if n < 1
  return 0
 else
  return n + down(n - 1)
 end
end
function text(n)
 if n < 1
  return s
 end
 return text(n - 1) + "x"
end
function mixed(n)
 if n < 1
  return f
 end
 return mixed(n - 1) + n
end
function over(n)
 if n < 1
  return big
 end
 return over(n - 1) + over(n - 1)
end
function pick(k)
 if k == 0
  return li
 end
 if k == 1
  return ll
 end
 if k == 2
  return ci
 end
 if k == 3
  return mv
 end
 if k == 4
  return 5
 end
 if k == 5
  return arr
 end
 if k == 6
  return b
 end
 if k == 7
  return z
 end
 return marr
end
function bump(k)
 t = t + k
 return t
end
function fails(n)
 if n < 1
  return n / 0
 end
 return fails(n - 1) + 1
end
function early(n)
 var acc = 0
 while true
  acc += n
  if acc > 10
   return acc
  end
 end
end
)";

const body_case cases[] = {
    {"sum_of_calls", "t = fib(7)\nt = fib(1) + fib(0)\n"},
    {"if_else_returning", "t = down(6)\nt = down(0)\n"},
    {"text_concatenation", "s = text(3)\nt = text(0)\n"},
    {"mixed_integer_and_float", "u = mixed(4)\nt = mixed(0)\n"},
    {"integer_overflow_wraps", "t = over(2)\n"},
    {"returned_records_plain_linked_constant_moved",
     "t = pick(0)\nt = pick(1)\nt = pick(2)\nu = pick(7)\nflag = pick(6)\nt = pick(4)\n"},
    {"returned_records_linked", "link li = pick(2)\nlink ll = pick(3)\nlink t = pick(4)\nlink u = pick(7)\n"},
    {"returned_moved_array", "link empty = pick(8)\nlink arr = pick(5)\n"},
    {"returned_records_as_operands", "t = pick(0) + pick(2)\nu = pick(7) + pick(2)\nt = pick(3) + pick(4)\n"},
    {"callee_rebinds_caller_operand", "t = bump(1) + t\nt = t + bump(2)\nu = bump(3) + bump(4)\n"},
    {"compound_of_calls", "t += fib(5)\nu += mixed(1)\ns += text(1)\narr[0] += fib(4)\nt -= bump(1)\nt *= fib(3)\n"},
    {"compound_into_constant", "ci += fib(2)\n"},
    {"compound_into_moved", "mv += fib(3)\n"},
    {"error_in_a_returned_expression", "t = fib(3)\nt = fails(2)\n"},
    {"return_inside_a_loop", "t = early(3)\nt = early(20)\n"},
    {"return_outside_a_function", "if b\n return 1\nend\n"},
    {"sum_of_calls_with_a_string", "s = text(1) + fib(3)\n"},
    {"sum_of_a_call_and_a_boolean", "t = fib(3) + b\n"},
};

// The definitions, then the body once and three times in a loop, both ways.
void compare_after(const char* definitions, const body_case& c) {
    const std::string head = std::string(prelude) + definitions;
    const std::string once = head + c.body;
    const std::string looped = head + "for q = 0, q < 3, ++q\n" + c.body + "end\n";
    EXPECT_EQ(outcome(once, false), reference_outcome(once)) << c.name << " (once)";
    EXPECT_EQ(outcome(looped, false), reference_outcome(looped)) << c.name << " (in a loop)";
}

// Two halves, each a test entry of its own (the sanitized build is slow).
TEST(CompiledFunctionBodies, FunctionBodiesLeaveWhatTheTreeWalkLeaves) {
    for (std::size_t k = 0; k < std::size(cases) / 2; ++k) compare_after(functions, cases[k]);
}

TEST(CompiledFunctionBodies, MoreFunctionBodiesLeaveWhatTheTreeWalkLeaves) {
    for (std::size_t k = std::size(cases) / 2; k < std::size(cases); ++k) compare_after(functions, cases[k]);
}

// Member functions: a compound assignment to a member, its value returned,
// and an object made and called in a loop.
const char* const structs = R"(struct counter
 var value = 0
 function step(k)
  value += k
  return value
 end
end
struct tag
 var value = "a"
 function add(k)
  value += k
  return value
 end
end
struct cell
 var value = true
 function add(k)
  value += k
  return value
 end
end
)";

const body_case member_cases[] = {
    {"member_compound_and_return",
     "for j = 0, j < 4, ++j\n var c = new counter\n t += c.step(j % 3)\n u += c.step(f)\nend\n"},
    {"member_compound_of_a_string", "var g = new tag\ns = g.add(\"b\")\ns = g.add(s)\nt = g.add(1)\n"},
    {"member_compound_wrong_type", "var g = new cell\nt = g.add(1)\n"},
    {"member_compound_of_a_moved_value", "var c = new counter\nt = c.step(mv)\nu = c.step(cf) + c.step(ci)\n"},
};

TEST(CompiledFunctionBodies, MemberBodiesLeaveWhatTheTreeWalkLeaves) {
    for (const body_case& c : member_cases) compare_after(structs, c);
}

// Bodies whose returns hand their value straight back: returns in nested ifs
// and elses (a record of every kind: plain, linked, constant, moved, a
// temporary, an element), a return inside a loop inside an if, returns whose
// value throws, an if part that pushes a scope (it holds a call), a stray
// break and continue at the body's level, a body that runs off its end, and
// recursion through early returns.
const char* const returning = R"(function which(k)
 if k < 4
  if k < 2
   if k == 0
    return li
   else
    return ll
   end
  else
   if k == 2
    return ci
   end
   return mv
  end
 else
  if k == 4
   return s + "!"
  end
  if k == 5
   return arr
  end
  if k == 6
   return carr[1]
  end
  if k == 7
   return cf
  end
 end
 return marr
end
function sign(x)
 if x < 0
  return -1
 else
  if x == 0
   return z
  end
 end
 return b
end
function scan(n)
 if n > 0
  for j = 0, j < 10, ++j
   if j == n
    return j * f
   end
  end
  while true
   return nan
  end
 end
 return -1
end
function guard(x)
 if x == 1
  return x / 0
 end
 if x == 2
  if b
   return s - 1
  end
 end
 return x
end
function stray(n)
 if n > 0
  break
 end
 if n > 1
  continue
 end
 t = t + 1
 return n
end
function nested(n)
 if n > 0
  var k = n - 1
  return nested(k) + 1
 end
 return 0
end
function fall(n)
 if n > 0
  t = t + n
 end
end
function first(n)
 while n > 0
  return n
 end
 return -1
end
function ackermann(m, n)
 if m == 0
  return n + 1
 end
 if n == 0
  return ackermann(m - 1, 1)
 end
 return ackermann(m - 1, ackermann(m, n - 1))
end
function either(k)
 if k > 2
  return i
 else
  t = t + 1
 end
 if k > 1
  return f
 else
  if k > 0
   return big
  end
 end
end
)";

const body_case returning_cases[] = {
    {"nested_ifs_hand_every_kind",
     "t = which(0)\nu = which(1)\nlink flag = which(2)\nt = which(3)\ns = which(4)\nlink empty = which(5)\n"
     "u = which(6)\nu = which(7)\nlink empty = which(8)\n"},
    {"operands_of_early_returns", "t = which(0) + which(2)\nu = sign(-2) + sign(0)\nflag = sign(3)\nu = sign(0)\n"},
    {"return_inside_a_loop_inside_an_if", "u = scan(3)\nu = scan(20)\nt = scan(0)\n"},
    {"returned_value_throws_in_an_if", "t = guard(3)\nt = guard(1)\n"},
    {"returned_value_throws_in_a_nested_if", "t = guard(2)\n"},
    {"stray_flags_at_the_body_level", "t = stray(0)\nt = stray(1) + stray(2)\nfor j = 0, j < 2, ++j\n u = stray(j)\nend\n"},
    {"scoped_if_part_and_recursion", "t = nested(5)\nt = ackermann(2, 3)\n"},
    {"a_statement_returning_then_a_return", "t = first(3)\nu = first(0)\nlink flag = first(2.5)\n"},
    {"running_off_the_end", "fall(2)\nu = fall(0)\nt = either(0)\nu = either(1)\nu = either(2)\nt = either(3)\n"},
};

TEST(CompiledFunctionBodies, EarlyReturnsLeaveWhatTheTreeWalkLeaves) {
    for (const body_case& c : returning_cases) compare_after(returning, c);
}

// "+", "-", "*" and "%" over operands of every kind (plain, linked, constant,
// moved, a constant, a call's result and an inner sum, both temporaries),
// evaluated where no compiled form takes them: as a call's argument and as a
// returned value. Each pair runs once, both ways; one test entry per operator.
void compare_operator(const char* op) {
    const char* const operands[] = {"i", "f", "z", "nan", "big", "b", "s", "ci", "ll", "mv", "3", "id(i)", "(i + 1)"};
    for (const char* a : operands)
        for (const char* b : operands) {
            const std::string e = std::string(a) + " " + op + " " + b;
            const std::string text = std::string(prelude) + "function id(x)\n return x\nend\nfunction r()\n return " + e +
                                     "\nend\nt = id(" + e + ")\nu = r()\nlink flag = r()\n";
            EXPECT_EQ(outcome(text, false), reference_outcome(text)) << e;
        }
}

// A returned "+", "-" or "*" whose operands are not both names or constants,
// after an if that returns (the shape of a recursive body) and as a body's
// only statement: temporaries of every kind, a name that the other operand's
// call rebinds, the order of the operands' effects, overflow, the operator's
// errors, and last an error in the if's condition.
TEST(CompiledFunctionBodies, ReturnedOperatorsOfTemporariesLeaveWhatTheTreeWalkLeaves) {
    const char* const helpers = "function id(x)\n return x\nend\nfunction bump(k)\n t = t + k\n return t\nend\n"
                                "function note(x)\n s = s + to_string(x)\n return x\nend\n";
    const char* const returned[] = {
        "bump(k) + t",        "t + bump(k)",          "t - bump(k)",       "bump(k) * bump(k)",  "id(i) + id(f)",
        "id(f) - id(z)",      "id(z) * id(i)",        "id(big) + id(1)",   "id(big) * id(big)",  "id(s) + id(s)",
        "id(s) + id(i)",      "id(i) - id(s)",        "id(b) + id(1)",     "id(nan) - id(nan)",  "id(mv) + id(ci)",
        "id(ll) - k",         "k * id(cf)",           "id(arr) + id(1)",   "(k + 1) - id(i)",    "id(i) + id(i) + k",
        "id(k) - 1000",       "id(1023) + id(k)",     "id(-129) + k",      "id(u) * id(k)",      "id(marr) * id(2)",
        "note(k) - note(2)",  "note(f) * note(k)",    "note(s) + note(k)",
    };
    for (const char* e : returned) {
        const std::string bodies = std::string(helpers) + "function r(k)\n if k < 0\n  return 0\n end\n return " + e +
                                   "\nend\nfunction q(k)\n return " + e + "\nend\n";
        const std::string text = std::string(prelude) + bodies +
                                 "t = r(1)\nu = r(2)\nlink flag = r(3)\nt = q(1)\nlink u = q(2)\nt = r(s)\n";
        EXPECT_EQ(outcome(text, false), reference_outcome(text)) << e;
    }
}

// Bodies of the recursive shape: an if comparing a name with an integer
// constant whose then part is a lone return, then a returned "+", "-" or "*".
// Every comparison against constants at the edges of the shared numbers and
// of the integers, with arguments of every kind (integers, floats, -0, NaN,
// a boolean, a string, linked, constant and moved records, temporaries), a
// condition on a global name, a callee that rebinds the operands, and
// recursion.
void compare_guarded(const char* cmp) {
    const char* const limits[] = {"2", "0", "-1", "-128", "1023", "1024", "9223372036854775807"};
    const char* const args[] = {"i",  "f",  "z",  "nan",    "big",   "b",      "s",    "ci",      "cf",
                                "li", "ll", "mv", "id(i)", "(i - 5)", "1023", "1024", "-129", "id(big)"};
    for (const char* k : limits) {
        const std::string head = std::string("function id(x)\n return x\nend\nfunction bump(x)\n t = t + x\n return t\nend\n") +
                                 "function g(n)\n if n " + cmp + " " + k + "\n  return n\n end\n return id(n) + id(1)\nend\n" +
                                 "function h(n)\n if n " + cmp + " " + k + "\n  return 0\n end\n return id(3) - id(n)\nend\n" +
                                 "function m(n)\n if n " + cmp + " " + k + "\n  return s\n end\n return id(n) * n\nend\n" +
                                 "function w(n)\n if t " + cmp + " " + k + "\n  return t\n end\n return bump(n) + t\nend\n" +
                                 "function r(n)\n if n " + cmp + " " + k + "\n  return n\n end\n return bump(1) + n\nend\n" +
                                 "function o(n, x)\n if n " + cmp + " " + k + "\n  return x\n end\n return id(x) - id(n)\nend\n";
        for (const char* a : args) {
            // In a loop: a call's names are found where the compiler fixed
            // them from the second call on.
            const std::string text = std::string(prelude) + head + "for q = 0, q < 3, ++q\n t = g(" + a + ")\n u = h(" +
                                     a + ")\n link flag = m(" + a + ")\n link empty = w(" + a + ")\n link li = r(" + a +
                                     ")\n u = o(" + a + ", i)\nend\n";
            EXPECT_EQ(outcome(text, false), reference_outcome(text)) << cmp << " " << k << " with " << a;
        }
    }
}

TEST(CompiledFunctionBodies, GuardedBodiesOrderedLeaveWhatTheTreeWalkLeaves) {
    compare_guarded("<");
    compare_guarded(">=");
}
TEST(CompiledFunctionBodies, GuardedBodiesOtherComparisonsLeaveWhatTheTreeWalkLeaves) {
    compare_guarded(">");
    compare_guarded("<=");
    compare_guarded("==");
    compare_guarded("!=");
}

// The same with the step hook disarmed, as a program runs without stops: a
// guard returning the name it compares then hands the record it compared.
struct hook_off {
    hook_off() : was(qx::step_hook_armed.exchange(false)) {}
    ~hook_off() { qx::step_hook_armed.store(was); }
    hook_off(const hook_off&) = delete;
    hook_off& operator=(const hook_off&) = delete;
    bool was;
};
TEST(CompiledFunctionBodies, GuardedBodiesWithoutStopsLeaveWhatTheTreeWalkLeaves) {
    hook_off off;
    compare_guarded("<");
    compare_guarded("<=");
    compare_guarded("!=");
}

// Recursion through such bodies, where the operands are the calls' own
// temporaries: sums at the integers' edges (wrapping), floats, and an error
// raised deep in the recursion; with the step hook armed and without stops.
TEST(CompiledFunctionBodies, RecursiveGuardedBodiesLeaveWhatTheTreeWalkLeaves) {
    const std::string text = std::string(prelude) + R"(function fib(n)
 if n < 2
  return n
 end
 return fib(n - 1) + fib(n - 2)
end
function grow(n)
 if n <= 0
  return big
 end
 return grow(n - 1) + grow(n - 1)
end
function halves(n)
 if n == 0
  return f
 end
 return halves(n - 1) * halves(n - 1)
end
function deep(n)
 if n != 0
  return deep(n - 1) - 1
 end
 return n - s
end
t = fib(12)
u = fib(2.5)
link empty = grow(3)
link li = halves(3)
marr = fib(-3)
link flag = fib(7)
t = deep(4)
)";
    EXPECT_EQ(outcome(text, false), reference_outcome(text));
    hook_off off;
    EXPECT_EQ(outcome(text, false), reference_outcome(text)) << "without stops";
}

TEST(CompiledFunctionBodies, SumsOverEveryOperandLeaveWhatTheTreeWalkLeaves) { compare_operator("+"); }
TEST(CompiledFunctionBodies, DifferencesOverEveryOperandLeaveWhatTheTreeWalkLeaves) { compare_operator("-"); }
TEST(CompiledFunctionBodies, ProductsOverEveryOperandLeaveWhatTheTreeWalkLeaves) { compare_operator("*"); }
TEST(CompiledFunctionBodies, RemaindersOverEveryOperandLeaveWhatTheTreeWalkLeaves) { compare_operator("%"); }

}  // namespace

}  // namespace compiled_bodies_test
