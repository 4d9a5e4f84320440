// Call sites f(...) that learned a script callee run it with their arguments
// held in place; every body below runs that way and the general way (the
// tree walk, which keeps every site general), once and in a loop, and must
// leave the same error, values, marks and sharing.
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "statement/compiled/forms.h"
#include "statement/function/call_site.h"
#include "compiler/compiler.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "support/compiled_both_ways.h"

namespace call_sites_test {

namespace {

using namespace qx;
using namespace qx_test::compiled_both_ways;

#define QX_SET_TO "function set_to(p, v)\n p = v\n return p\nend\n"
#define QX_SAME "function same(p)\n return p\nend\n"

const body_case arguments[] = {
    // Each arity, past what a site holds in place too, and a packed list.
    {"arities",
     "function a0()\n return 0\nend\nfunction a1(a)\n return a\nend\n"
     "function a2(a, b)\n return a + b\nend\nfunction a6(a, b, c, d, e, g)\n return a + b + c + d + e + g\nend\n"
     "function a7(a, b, c, d, e, g, h)\n return a + b + c + d + e + g + h\nend\n"
     "t = a0() + a1(i) + a2(i, ci) + a6(1, 2, 3, 4, 5, li) + a7(1, 2, 3, 4, 5, 6, mv)\n"},
    {"expanded_arguments",
     "function a2(a, b)\n return a + b\nend\nvar both = {i, f}\nu = a2(both...)\nu = a2(carr...)\nt = a2(arr...)\n"},
    {"packed", "function pk(...r)\n return r\nend\nempty = pk()\narr = pk(i, f, s, ll)\nt = pk(mv, carr).size\n"},
    {"packed_lambda", "var pl = [](...r) -> r\narr = pl(i, s)\nempty = pl()\n"},
    {"no_result", "function none(a)\nend\narr = {none(i), none(s)}\n"},
    // A parameter shares its argument's record, of each kind and mark.
    {"bound_to_variables", QX_SET_TO "set_to(i, 8)\nset_to(f, 0.5)\nset_to(s, \"x\")\nset_to(b, false)\nset_to(arr, 1)\n"},
    {"bound_to_temporaries", QX_SET_TO "t = set_to(i + 1, 5)\nu = set_to(f * 2, 1)\ns = set_to(s + \"y\", \"z\")\n"},
    {"bound_to_linked", QX_SET_TO "set_to(ll, 5)\nset_to(li, 6)\n"},
    {"bound_to_elements", QX_SET_TO "set_to(arr[0], 9)\nset_to(arr[3], false)\nset_to(marr[1], 3)\n"},
    {"bound_to_a_constant", QX_SET_TO "set_to(ci, 5)\n"},
    {"bound_to_a_constant_float", QX_SET_TO "set_to(cf, 5)\n"},
    {"bound_to_a_constant_array", "function grow(a)\n a.push_back(1)\n return a\nend\ngrow(arr)\ngrow(carr)\n"},
    {"bound_to_moved", QX_SET_TO "set_to(mv, 7)\nset_to(marr, 1)\n"},
    {"bound_to_constants", QX_SET_TO "t = set_to(3, 4)\ns = set_to(\"lit\", \"x\")\n"},
    {"bound_to_special_floats", QX_SET_TO "u = set_to(nan, 1)\nu = set_to(z, 2)\nset_to(big, big + 1)\n"},
    // Values returned keep the marks the general call gives them.
    {"returned_marks", QX_SAME "t = same(ci)\nt += 1\nu = same(mv)\narr = same(carr)\nempty = same(marr)\ns = same(s)\n"},
    {"returned_aliases", QX_SAME "link la = same(li)\nla = 40\nflag = same(b)\n"},
    {"steps_through_parameters", "function bump(p)\n p += 1\n ++p\n return p\nend\nbump(i)\nbump(f)\nbump(li)\nt = bump(ci)\n"},
    // A site of one argument holds it alone: each shape it reads in place,
    // the arithmetic of every kind of number, and what takes the general path.
    {"one_argument_shapes",
     QX_SAME "t = same(i) + same(ci) + same(3) + same(i - 1) + same(ci * i) + same(i % 3) + same(mv + 1)\n"
     "u = same(f - 1) + same(cf * f) + same(i + f)\nflag = same(b)\ns = same(s + \"y\")\narr = same(carr)\n"
     "empty = same(marr)\nlink la = same(li)\nla = 40\nt += same(ll * 2) + same(arr.size)\n"},
    // Two integers computed in place: wrapping, both ends of the shared
    // numbers and past them, operands of each mark, at sites of one and of
    // more arguments; an integer with a float stays a float.
    {"integer_arithmetic_in_place",
     QX_SAME "function three(a, b, c)\n return {a, b, c}\nend\n"
     "arr = {same(big + 1), same(big * 2), same(i - 135), same(i - 136), same(1016 + i), same(1017 + i)}\n"
     "empty = three(ci * ci, li - mv, ll + 1)\narr.push_back(three(big - big, 0 - big, mv * mv))\n"
     "t = same(ci - ci) + same(i * 0) + same(li * 300)\nu = same(i - f) + same(ci * cf)\n"},
    {"one_argument_special_numbers", QX_SAME "u = same(z * 2)\nflag = same(nan - 1) == same(nan)\nbig = same(big + 1)\n"},
    {"one_argument_arithmetic_failing", QX_SAME "t = same(i)\nt = same(s - 1)\n"},
    {"one_argument_operand_unbound", QX_SAME "t = same(i + 1)\nt = same(i + nowhere)\n"},
    {"one_argument_in_a_loop",
     QX_SAME "for k = 0, k < 4, ++k\n t += same(k) + same(k * 2) + same(s).size\n u = same(f + k)\nend\n"},
};

const body_case callees[] = {
    // The callee changes between calls and while the arguments are evaluated.
    {"callee_replaced",
     "function one(a)\n return a + 1\nend\nvar g = one\nt = g(1)\ng = [](a) -> a * 3\nt += g(2)\ng = to_string\n"
     "s = g(i)\ng = one\nt += g(t)\n"},
    {"callee_replaced_by_a_non_callable", "function one(a)\n return a\nend\nvar g = one\nt = g(1)\ng = 5\nt = g(2)\n"},
    // Whether the arguments run before the error for a non-callable callee.
    {"callee_replaced_by_a_non_callable_before_effects",
     "function two(a, b)\n return a + b\nend\nfunction bump()\n u += 1\n return 2\nend\nvar g = two\n"
     "function call_g(v)\n return g(bump(), v) + g(v + 1, v)\nend\nt = call_g(1)\ng = 5\n"
     "try\n t = call_g(2)\ncatch e\n s = e.what\nend\ng = two\nt += call_g(i)\n"
     "struct cnt\n var n = 0\n function add(x, y)\n  n += x + y\n  return n\n end\nend\nvar c = new cnt\n"
     "g = c.add\nt += call_g(4)\ng = \"text\"\nt = call_g(3)\n"},
    {"callee_replaced_by_an_argument",
     "function one(a)\n return a\nend\nfunction two(a, b)\n return a * b\nend\nvar g = one\n"
     "function to_two()\n g = two\n return 3\nend\nt = g(to_two(), 5)\ng = one\n"
     "function to_native()\n g = to_string\n return 4\nend\ns = g(to_native())\ng = one\n"
     "function to_number()\n g = 1\n return 5\nend\nt = g(to_number())\n"},
    // The same at a site of one argument: the function called is the one the
    // record holds once the argument has run.
    {"callee_replaced_by_the_only_argument",
     "function one(a)\n return a + 1\nend\nvar g = one\nfunction to_ten()\n g = [](a) -> a * 10\n return 3\nend\n"
     "t = g(to_ten())\ng = one\nu = g(f)\n"},
    // A site of two arguments holds them in an array of two: the second one
    // rebinds the callee after the first was read in place.
    {"callee_replaced_by_the_second_of_two_arguments",
     "function one(a, b)\n return a + b\nend\nvar g = one\nfunction to_mul()\n g = [](a, b) -> a * b\n return 4\nend\n"
     "t = g(i, 2)\nt += g(i - 1, to_mul())\nu = g(f, 1)\ng = one\nt += g(ci, i + 1)\n"},
    {"callee_replaced_by_the_only_argument_with_two_parameters",
     "function one(a)\n return a + 1\nend\nvar g = one\nfunction to_pair()\n g = [](a, b) -> a\n return 2\nend\n"
     "t = g(i)\nt += g(to_pair())\n"},
    // The name rebound by the callee held the function's only record: the
    // call keeps it to the end, at sites of one and of more arguments.
    {"only_record_dropped_by_the_callee",
     "var h = null\nfunction make()\n function in1(a)\n  h = null\n  var junk = {a, a}\n  return a\n end\n"
     " function in2(a, b)\n  h = 0\n  var junk = {a, b}\n  return a + b\n end\n return {in1, in2}\nend\n"
     "h = make()[0]\nt = h(i)\nh = make()[0]\nt += h(2)\nh = make()[1]\nt += h(i, 3)\nu = h\n"
     "h = make()[1]\nt += h(4, i + 1)\n"},
    {"callee_replacing_itself", "var h = null\nfunction me(a)\n h = to_string\n return a\nend\nh = me\nt = h(1)\ns = h(2)\n"},
    // Arguments read in place first, then one that rebinds the callee, of a
    // global and of a local name, the local's scope moved by a deep recursion
    // in between.
    {"callee_replaced_after_arguments_read_in_place",
     "function one(a, b, c)\n return a + b + c\nend\nfunction two(a, b, c)\n return a * b * c\nend\nvar g = one\n"
     "function to_two()\n g = two\n return 3\nend\nt = g(i, i + 1, to_two())\ng = one\nu = g(1, to_two(), i - 1)\n"
     "g = one\nfunction to_null()\n g = null\n return 1\nend\nt += g(ci, 2, to_null())\n"},
    {"local_callee_moved_by_an_argument",
     "function deep(n)\n if n == 0\n  return 0\n end\n return deep(n - 1) + 1\nend\n"
     "function run(k)\n var lg = [](a, b, c) -> a - b + c\n var r = lg(k, k + 1, deep(300))\n"
     " var lh = lg\n r += lh(i, deep(k), 2) + lg(k, 1, 1)\n return r\nend\nt = run(5) + run(7)\n"},
    {"bound_method_at_a_site",
     "struct cnt\n var n = 0\n function add(x)\n  n += x\n  return n\n end\nend\nvar c = new cnt\nvar m = c.add\n"
     "t = m(2)\nt = m(i)\n"},
    {"wrong_counts", "function two(a, b)\n return a\nend\nt = two(1, 2)\nt = two(1)\n"},
    {"wrong_count_for_a_lambda", "var l = [](a) -> a\nt = l(1)\nt = l()\n"},
    {"arguments_in_order_and_a_throw",
     "function three(a, b, c)\n return c\nend\nfunction note(v)\n arr.push_back(v)\n return v\nend\n"
     "function boom()\n throw runtime.exception(\"boom\")\nend\nt = three(note(1), note(2), note(3))\n"
     "t = three(note(4), boom(), note(5))\n"},
    // Sites of one and of two arguments: the general path taken by the first,
    // the second or both, and a throw after an argument was held.
    {"few_arguments_in_order_and_a_throw",
     "function two(a, b)\n return {a, b}\nend\nfunction one(a)\n return a\nend\n"
     "function note(v)\n arr.push_back(v)\n return v\nend\nfunction boom()\n throw runtime.exception(\"boom\")\nend\n"
     "arr.push_back(two(note(1), note(2)))\narr.push_back(two(note(3), i - 1))\narr.push_back(two(i + 1, note(4)))\n"
     "t = one(note(5))\n"
     "try\n empty = two(i, boom())\ncatch e\n s = e.what\nend\n"
     "try\n empty = two(note(6), boom())\ncatch e\n s += e.what\nend\n"
     "try\n t = one(boom())\ncatch e\n s += e.what\nend\n"},
};

const body_case returns[] = {
    // A return that ends the body hands its value back; one further in uses the slot.
    {"tail_returns_of_each_kind",
     "function n(a)\n return a\nend\nfunction k()\n return 5\nend\nfunction e(a, b)\n var x = a * b\n return x + 1\nend\n"
     "function rl(a)\n return [](y) -> y + 1\nend\nt = n(i) + k() + e(2, 3)\nu = rl(1)(f)\ns = n(s)\nflag = n(b)\n"},
    {"tail_return_after_an_early_one",
     "function sg(a)\n if a < 0\n  return -1\n end\n if a == 0\n  return 0\n end\n return 1\nend\n"
     "t = sg(-3) * 100 + sg(0) * 10 + sg(i)\n"},
    {"tail_return_without_a_value", "function nv(a)\n a += 1\n return\nend\narr = {nv(i), nv(li)}\n"},
    {"tail_return_of_parameters_and_marks",
     "function same(p)\n return p\nend\nfunction bump(p)\n p += 1\n return p\nend\nt = same(ci)\nt += 1\n"
     "u = same(mv)\narr = same(carr)\nempty = same(marr)\nlink la = same(li)\nla = 40\nbump(ll)\nt = bump(ci)\n"},
    {"tail_return_failing", "function bad(a)\n var x = a\n return x + s * 2\nend\nt = bad(1)\n"},
    {"tail_return_failing_deep",
     "function bad(a)\n return a.nothing\nend\nfunction mid(a)\n var y = 1\n return bad(a) + y\nend\nt = mid(i)\n"},
    {"tail_return_throwing",
     "function th(a)\n return a + boom()\nend\nfunction boom()\n throw runtime.exception(\"tail\")\nend\n"
     "try\n t = th(1)\ncatch e\n s = e.what\nend\n"},
    {"tail_return_of_a_call", "function id(a)\n return a\nend\nfunction wrap(a)\n return id(id(a))\nend\nt = wrap(i)\nli = wrap(f)\n"},
    {"tail_return_in_packed_and_self",
     "function pk(...r)\n return r\nend\nvar ws = [](...xs) -> {self, xs}\nvar cnt = [](...xs) -> xs.size\n"
     "arr = pk(i, s)\nt = pk().size + cnt(1, s)\nempty = ws(mv, ci)[1]\n"},
    {"tail_return_yielding",
     "function gen(a)\n fiber.yield()\n return a + fiber_val()\nend\nfunction fiber_val()\n fiber.yield()\n return 10\nend\n"
     "var fb = fiber.create(gen, i)\nfiber.resume(fb)\nfiber.resume(fb)\nfiber.resume(fb)\nt = fiber.return_value(fb)\n"},
    {"tail_return_with_break_in_body",
     "function br(a)\n for j = 0, j < 5, ++j\n  if j == a\n   break\n  end\n end\n return j\nend\n"
     "function lp(a)\n var c = 0\n while c < a\n  c += 1\n  continue\n end\n return c\nend\nt = lp(3)\nu = br(2)\n"},
};

const body_case frames[] = {
    // Recursion, within the stack and past it; errors unwinding every frame.
    {"recursion", "function fib(n)\n if n < 2\n  return n\n end\n return fib(n - 1) + fib(n - 2)\nend\nt = fib(15)\n"},
    {"stack_overflow", "function down(n)\n return down(n + 1)\nend\nt = down(0)\n"},
    {"error_unwinding",
     "function fail(n)\n if n == 0\n  t = 1 + s\n end\n return fail(n - 1)\nend\nfunction ok(n)\n return n\nend\n"
     "u = ok(2)\nt = fail(30)\n"},
    {"thrown_and_caught",
     "function fail(n)\n if n == 0\n  throw runtime.exception(\"deep\")\n end\n return fail(n - 1)\nend\n"
     "try\n fail(40)\ncatch e\n s = e.what\nend\nt = 1\n"},
    // Fibers and waits started from sites, and sites inside them.
    {"fibers",
     "function one(a)\n return a + 1\nend\nfunction body(a)\n t = one(a)\n fiber.yield()\n u = one(t)\n return u\nend\n"
     "var fb = fiber.create(body, i)\nfiber.resume(fb)\nfiber.resume(fb)\nli = fiber.return_value(fb)\n"},
    {"waits", "function twice(y)\n return y * 2\nend\nt = runtime.wait_for(5000, twice, {i})\n"},
};

const body_case kept_scopes[] = {
    // A call's scope keeps its parameters' names for the next call at its
    // place: each call still binds its own records, kept or not.
    {"records_not_kept",
     "function keep(p)\n return p\nend\nlink la = keep(i)\nlink lb = keep(f)\nla = 40\nlb = 0.25\nt = keep(ci)\n"
     "empty = keep(marr)\nlink ll = keep(li)\nll = 6\nu = keep(mv)\n"},
    {"parameter_reassigned",
     "function re(p, q)\n p = p * 2\n q += p\n return q\nend\nt = re(i, t)\nu = re(f, u)\nt = re(t, u)\nre(li, ll)\n"
     "flag = re(u, t) > t\n"},
    {"variable_argument_shared",
     "function inc(p)\n p += 1\n return p\nend\ninc(i)\ninc(i)\ninc(ll)\nt = inc(li)\nflag = inc(t) == t\n"},
    {"recursion_at_other_depths",
     "function sum(n, acc)\n if n == 0\n  return acc\n end\n return sum(n - 1, acc + n)\nend\nt = sum(20, 0)\n"
     "t += sum(3, t)\nfunction fib(n)\n if n < 2\n  return n\n end\n return fib(n - 1) + fib(n - 2)\nend\nu = fib(12) + sum(2, 1)\n"},
    {"same_names_other_functions",
     "function one(p)\n return p + 1\nend\nfunction two(p)\n var x = p\n return x * 2\nend\n"
     "function three(p, q)\n return p - q\nend\nfunction four(q, p)\n return p - q\nend\n"
     "t = three(9, 1) + three(i, 2) + four(9, 1) + four(1, i) + one(1) + two(2) + one(3) + two(one(t))\n"},
    {"local_bound_in_a_kept_scope",
     "function loc(p)\n if p > 2\n  var x = p\n  return x\n end\n return p\nend\nt = loc(1) + loc(5) + loc(2) + loc(7)\n"
     "function late(p)\n t += p\n var y = t\n return y\nend\nu = late(1) + late(2)\n"},
    {"error_in_the_last_call",
     "function bad(p, q)\n if p > 5\n  throw runtime.exception(\"big\")\n end\n return p - q\nend\n"
     "function worse(p, q)\n return p.nothing\nend\ntry\n t = bad(i, 1)\ncatch e\n s = e.what\nend\n"
     "t = bad(2, 1) + bad(3, 5)\ntry\n t = bad(9, 1)\ncatch e\n flag = true\nend\nu = bad(1, 0)\nt = worse(1, 2)\n"},
    {"callee_redefined_between_calls",
     "var g = [](p) -> p + 1\nt = g(1)\ng = [](q) -> q * 10\nt += g(2)\ng = [](p, q) -> p - q\nt += g(5, 1)\n"
     "function h(p)\n return p + 100\nend\ng = h\nt += g(3)\ng = [](p) -> p\nu = g(f)\n"},
    {"fiber_switching_inside",
     "function mid(p, y)\n if y\n  fiber.yield()\n end\n return p - 1\nend\nfunction outer(a)\n return mid(a, true) * 2\nend\n"
     "var fb = fiber.create(outer, i)\nfiber.resume(fb)\nt = mid(5, false)\nfiber.resume(fb)\nu = mid(t, false)\n"
     "t += fiber.return_value(fb) + mid(t, false)\n"},
    // A scope that ends empty, one that bound a local and one a loop used.
    {"calls_without_parameters",
     "function none()\n return t\nend\nfunction zl()\n var x = i\n return x\nend\n"
     "function zn()\n for j = 0, j < 2, ++j\n  var y = j\n  t += y\n end\n return t\nend\n"
     "t = none() + zl() + zn() + none() + zl()\nu = zl() + zn() + none()\n"},
    // The scope keeps its slots too, up to six parameters: the values move
    // into them and out again, of every kind and mark, at every arity, past
    // six, and with other layouts called at the same place in between.
    {"kept_slots_every_arity",
     "function p3(a, b, c)\n c = a\n return b\nend\nfunction p5(a, b, c, d, e)\n e += 1\n return a\nend\n"
     "function p6(a, b, c, d, e, g)\n g = e\n return d\nend\n"
     "function p7(a, b, c, d, e, g, h)\n h = a\n return g\nend\n"
     "for k = 0, k < 3, ++k\n t = p3(i, k, s) + p5(f, li, ll, ci, i + k) + p6(1, 2, 3, mv, k, cf)\n"
     " arr = p3(s, arr, marr)\n u = p7(i, f, s, b, ll, carr, z).size + p6(z, nan, big, ci, cf, k)\nend\n"},
    {"kept_slots_other_layouts_between",
     "function q1(a)\n return a\nend\nfunction q4(a, b, c, d)\n return a + d\nend\n"
     "function q4b(d, c, b, a)\n return a - d\nend\nfunction q6(a, b, c, d, e, g)\n return a * g\nend\n"
     "var gs = {q1, q4, q6, q4b, q4}\nfor k = 0, k < 10, ++k\n var g = gs[k % 5]\n"
     " var n = runtime.argument_count(g)\n if n == 1\n  t += g(k)\n else\n  if n == 4\n   t += g(k, i, f, li)\n"
     "  else\n   t += g(k, 1, 2, 3, 4, i)\n  end\n end\nend\n"},
    {"kept_slots_in_recursion",
     "function walk(n, a, b, c, d, e)\n if n == 0\n  return a + b + c + d + e\n end\n"
     " return walk(n - 1, b, c, d, e, a + 1) + walk(n - 1, e, d, c, b, a)\nend\nt = walk(5, i, li, ci, mv, 1)\n"
     "u = walk(3, f, z, cf, 1, 2)\n"},
    {"kept_slots_member_and_lambda",
     "struct bx\n var v = 1\n function s5(a, b, c, d, e)\n  v += a\n  return v + b + c + d + e\n end\nend\n"
     "var o = new bx\nvar l4 = [](a, b, c, d) -> a * b + c * d\n"
     "for k = 0, k < 3, ++k\n t += o.s5(k, i, li, ci, mv) + l4(k, f, i, ll)\nend\nu = o.s5(f, 1, 2, 3, 4)\n"},
    {"kept_slots_error_between_arguments",
     "function boom(k)\n throw runtime.exception(\"boom\")\nend\nfunction three(p, q, r)\n return p + q + r\nend\n"
     "for k = 0, k < 3, ++k\n try\n  t += three(k, boom(k), i)\n catch e\n  s = e.what\n end\n"
     " t += three(k, li, ci)\nend\nt += three(i, f, boom(1))\n"},
    {"argument_count_and_sort",
     "function two(p, q)\n return p < q\nend\nt = runtime.argument_count(two)\narr = {3, 1, 2}\n"
     "arr.sort(two)\nflag = two(1, 2)\nt += runtime.argument_count([](p) -> p)\n"},
};

const body_case named[] = {
    // A callee or an argument that is a name is read at the site itself: names
    // of every kind and place, each bound, rebound, shadowed or gone between
    // calls and inside them.
    {"callee_names_of_each_place",
     "function gl(a)\n return a + 1\nend\nfunction in_fn(p)\n var lf = gl\n return lf(2) + p(2)\nend\n"
     "var lv = [](a) -> a * 2\nlink lk = lv\nt = gl(i) + lv(f) + lk(1)\n"
     "for j = 0, j < 3, ++j\n t += gl(j) + lv(j) + in_fn(lv) + in_fn(gl)\nend\n"},
    {"callee_shadowed_on_some_passes",
     "function g(a)\n return a + 1\nend\nfunction use(k)\n var r = 0\n for j = 0, j < 4, ++j\n"
     "  if j % 2 == k\n   var g = [](a) -> a * 100\n   r += g(j)\n  else\n   r += g(j)\n  end\n end\n return r\nend\n"
     "t = use(0) + use(1) + g(i)\n"},
    {"callee_redefined_inside_a_call",
     "function base(a)\n return a\nend\nvar g = base\nfunction turn(a)\n g = [](b) -> b * 10\n return a\nend\n"
     "g = turn\nfunction loop()\n var r = 0\n for j = 0, j < 3, ++j\n  r += g(j)\n end\n return r\nend\n"
     "t = loop()\ng = turn\nu = g(f) + loop()\n"},
    {"callee_replaced_by_null",
     "function base(a)\n return a\nend\nvar g = base\nfunction run(k)\n var r = 0\n for j = 0, j < k, ++j\n"
     "  r += g(j)\n end\n return r\nend\nt = run(3)\ng = null\nt = run(2)\n"},
    {"callee_never_bound", "function run()\n return nowhere(i)\nend\nt = run()\n"},
    {"argument_never_bound", "function same(a)\n return a\nend\nfunction run()\n return same(nowhere)\nend\nt = run()\n"},
    {"callee_a_freed_function_address_reused",
     "function make(k)\n if k == 1\n  return [](a) -> a + 1\n end\n return [](a) -> a * 7\nend\nvar h = make(1)\n"
     "t = h(1)\nh = null\nh = make(2)\nt += h(1)\nh = make(1)\nt += h(1)\n"},
    {"argument_names_of_each_kind",
     "function pick(a, b, c, d)\n return {a, b, c, d}\nend\nfunction p1(a)\n a = 9\n return a\nend\n"
     "arr = pick(i, f, s, b)\nempty = pick(ci, cf, carr, ll)\nt = p1(mv) + p1(li)\n"
     "function inner(x)\n var y = x\n return pick(x, y, x, y)\nend\nu = inner(f)[1]\nt = p1(ci)\n"},
};

const body_case named_bare[] = {
    // A site without arguments calls a named function straight from the
    // record its name reads, pass after pass: whatever that record holds now,
    // wherever the name is bound now, must be what is called.
    {"rebound_between_calls",
     "function one()\n return 1\nend\nfunction two()\n return 2\nend\nvar g = one\nfunction run(k)\n var r = 0\n"
     " for j = 0, j < k, ++j\n  r += g()\n  if j == 1\n   g = two\n  end\n  if j == 3\n   g = one\n  end\n end\n return r\nend\n"
     "t = run(6)\ng = [](...xs) -> 7\nu = run(2)\n"},
    {"rebound_to_a_native",
     "function one()\n return 1\nend\nvar g = one\nt = g()\ng = runtime.time\nflag = g() > 0\ng = one\nt += g()\n"
     "g = to_string\ns = g()\n"},
    {"rebound_to_a_number", "function one()\n return 1\nend\nvar g = one\nt = g()\ng = 5\nt = g()\n"},
    {"rebound_to_null", "function one()\n return 1\nend\nvar g = one\nt = g()\ng = null\nt = g()\n"},
    {"rebound_by_the_callee",
     "var h = null\nfunction two()\n return 20\nend\nfunction me()\n h = two\n var x = 1\n return x\nend\n"
     "function run()\n var r = 0\n for j = 0, j < 3, ++j\n  h = me\n  r += h() * 100 + h()\n end\n return r\nend\nt = run()\n"},
    {"rebound_to_a_number_by_the_callee",
     "var h = null\nfunction me()\n h = 5\n return 1\nend\nh = me\nt = h()\nu = h\nt = h()\n"},
    {"only_record_dropped_while_it_runs",
     "var h = null\nfunction make()\n function in0()\n  h = null\n  var junk = {1, 2}\n  return 4\n end\n"
     " return in0\nend\nh = make()\nt = h()\nh = make()\nt += h()\n"},
    {"callee_gone_while_it_runs",
     "var h = null\nfunction me()\n h = null\n collect_garbage_here()\n return 3\nend\n"
     "function collect_garbage_here()\n var junk = {1, 2}\n return junk\nend\nh = me\nt = h()\n"},
    {"shadowed_in_a_block",
     "function g()\n return 1\nend\nfunction use(k)\n var r = 0\n for j = 0, j < 4, ++j\n  if j % 2 == k\n"
     "   var g = [](a) -> a * 100\n   r += g(j)\n  end\n  r += g()\n end\n return r\nend\nt = use(0) + use(1)\n"},
    {"shadowed_by_a_callers_local",
     "function g()\n return 1\nend\nfunction site()\n return g()\nend\nfunction plain()\n return site()\nend\n"
     "function shadowing()\n var g = [](...xs) -> 50\n return site()\nend\nfunction shadowing_fn()\n"
     " function g()\n  return 7\n end\n return site()\nend\n"
     "t = plain() * 10000 + shadowing_fn() * 100 + plain()\nu = shadowing()\n"},
    {"two_functions_reaching_one_site",
     "function g()\n return 1\nend\nfunction site()\n return g() + g()\nend\nfunction fa()\n var q = 1\n return site()\nend\n"
     "function fb(x, y)\n return site() * x + y\nend\nt = fa() + fb(10, 1) + site()\nfor j = 0, j < 3, ++j\n u += fa() + fb(j, 2)\nend\n"},
    {"lambda_made_each_step",
     "function run()\n var r = 0\n for j = 0, j < 5, ++j\n  var l = [](...xs) -> j\n  r += l()\n  l = null\n"
     " end\n return r\nend\nt = run()\n"
     "function named_each()\n var r = 0\n for j = 0, j < 4, ++j\n  function nm()\n   return j\n  end\n"
     "  r += nm()\n end\n return r\nend\nu = named_each()\n"},
    {"fiber_at_the_same_site",
     "function one()\n return 1\nend\nfunction two()\n return 2\nend\nvar g = one\nfunction site()\n return g()\nend\n"
     "function body(a)\n var r = site()\n fiber.yield()\n r = r * 10 + site()\n fiber.yield()\n return r * 10 + site()\nend\n"
     "var fb = fiber.create(body, 0)\nfiber.resume(fb)\nt = site()\ng = two\nfiber.resume(fb)\nt = t * 10 + site()\ng = one\n"
     "fiber.resume(fb)\nu = fiber.return_value(fb) + t\n"},
    {"struct_and_namespace_members",
     "struct pt\n var x = 1\n function get()\n  return x\n end\n function twice()\n  return get() + get()\n end\nend\n"
     "var p = new pt\nt = p.twice()\np.x = 5\nt += p.twice()\n"
     "namespace nsp\n function inner()\n  return 3\n end\nend\nvar keep = nsp.inner\nu = keep()\n"
     "function through()\n return keep() * 2\nend\nt += through()\n"},
    {"kinds_of_callees",
     "function nm()\n return 1\nend\nvar e = []() -> 2\nvar v = [](...xs) -> xs.size\nfunction pk(...r)\n return r.size\nend\n"
     "var ll0 = nm\nlink lk = ll0\nvar mvf = nm\nmove(mvf)\nt = nm() + e() + v() + pk() + lk() + mvf()\nll0 = e\nt += lk()\n"},
};

void compare_table(const body_case* first, const body_case* last) {
    for (; first != last; ++first) {
        SCOPED_TRACE(first->name);
        compare_both_ways(*first);
    }
}

// Tables of a few rows, so that none runs long in the sanitized build.
TEST(CallSiteArguments, EachBodyLeavesWhatTheGeneralCallLeaves) { compare_table(std::begin(arguments), std::end(arguments)); }
TEST(CallSiteCallees, EachBodyLeavesWhatTheGeneralCallLeaves) { compare_table(std::begin(callees), std::end(callees)); }
TEST(CallSiteFrames, EachBodyLeavesWhatTheGeneralCallLeaves) { compare_table(std::begin(frames), std::end(frames)); }
TEST(CallSiteReturns, EachBodyLeavesWhatTheGeneralCallLeaves) { compare_table(std::begin(returns), std::end(returns)); }
TEST(CallSiteNames, EachBodyLeavesWhatTheGeneralCallLeaves) { compare_table(std::begin(named), std::end(named)); }
TEST(CallSiteNamedBare, EachBodyLeavesWhatTheGeneralCallLeaves) {
    compare_table(std::begin(named_bare), std::end(named_bare));
}
TEST(CallSiteKeptScopes, EachBodyLeavesWhatTheGeneralCallLeaves) {
    compare_table(std::begin(kept_scopes), std::end(kept_scopes));
}

// The table above runs the script sites only if sites really learn them: a
// site that met a script function runs as one, one that met a native does
// not, and none does while the general path is forced.
class CallSiteKinds : public ::testing::Test {
protected:
    CallSiteKinds() {
        std::istringstream in("var lam = [](x) -> x + 1\nfunction none()\n return 5\nend\n");
        ctx->instance->compile(in);
        ctx->instance->interpret();
    }
    ~CallSiteKinds() override { collect_garbage(ctx); }

    // Runs a call site twice; whether it ends a script site, and its values.
    std::pair<bool, std::string> site(const std::string& text) {
        expr_tree tree;
        std::deque<char> buf(text.begin(), text.end());
        ctx->compiler->build_expr(buf, tree, charset::utf8);
        std::string out = ctx->instance->parse_expr(tree.root).to_string();
        out += " " + ctx->instance->parse_expr(tree.root).to_string();
        return {is_script_site(tree.root), out};
    }

    std::shared_ptr<context_type> ctx = create_context({});
};

TEST_F(CallSiteKinds, OnlyScriptCalleesMakeScriptSites) {
    EXPECT_EQ(site("lam(2)"), std::make_pair(true, std::string("3 3")));
    EXPECT_EQ(site("none()"), std::make_pair(true, std::string("5 5")));
    EXPECT_EQ(site("to_string(2)"), std::make_pair(false, std::string("2 2")));
    compiled::force_tree_walk(true);
    const auto general = site("lam(2)");
    compiled::force_tree_walk(false);
    EXPECT_EQ(general, std::make_pair(false, std::string("3 3")));
}

// A site reads the function straight from the callee's record; the general
// checks (the holder's type, the wrapped object's type, its routine) must
// give the same function, or none, for values of every kind and mark.
TEST(CallSiteDirectCallee, EachValueGivesWhatTheChecksGive) {
    std::shared_ptr<context_type> ctx = create_context({});
    std::istringstream in(
        "function nm()\n return 1\nend\nfunction two(a, b)\n return a\nend\nfunction pk(...r)\n return r\nend\n"
        "var el = []() -> 2\nvar rl = [](a) -> a\nvar vl = [](...xs) -> xs\nvar native = to_string\n"
        "var copied = nm\nlink linked = copied\nvar moved = nm\nmove(moved)\n"
        "struct st\n var v = 0\n function m()\n  return v\n end\nend\nvar obj = new st\nvar bound = obj.m\n"
        "namespace nsp\n function inner()\n  return 3\n end\nend\nvar in_ns = nsp.inner\n"
        "var num = 5\nvar txt = \"nm\"\nvar nul = null\nvar fns = {nm}\nvar made = [](a) -> a\nmade = nm\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    const char* const values[] = {"nm",     "two",   "pk",     "el",     "rl",     "vl",     "native",
                                  "copied", "linked", "moved",  "bound",  "in_ns",  "num",
                                  "txt",   "nul", "fns", "made",   "obj"};
    std::size_t direct = 0;
    for (const char* name : values) {
        SCOPED_TRACE(name);
        const any& v = ctx->instance->scopes.get_var(name);
        EXPECT_EQ(direct_callee_of(v), checked_callee_of(v));
        direct += direct_callee_of(v) != nullptr;
    }
    // The functions and lambdas, their copies and marks; not a native, a
    // bound method or any other value.
    EXPECT_EQ(direct, 11u);
    const any element = ctx->instance->scopes.get_var("fns").const_val<array_type>()[0];
    EXPECT_EQ(direct_callee_of(element), checked_callee_of(element));
    EXPECT_NE(direct_callee_of(element), nullptr);
    collect_garbage(ctx);
}

}  // namespace

}  // namespace call_sites_test
