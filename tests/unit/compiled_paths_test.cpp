// Statements compiled once over unboxed values must leave what the tree walk
// leaves. Each body below runs both ways in a fresh context, once as it stands
// and three times in a loop, after a prelude that makes a value of each kind
// (integer, float, -0, NaN, boolean, string) plain, linked, constant and moved.
// What is compared: the error that ended the run, with its position, and every
// variable of the prelude: its text, a float's exact bits, its mark, its
// protection level and which variables share a record.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "statement/compiled/element.h"
#include "statement/compiled/forms.h"
#include "support/compiled_both_ways.h"
#include "type_ext/create_context.h"

namespace compiled_paths_test {

namespace {

using namespace qx;
using namespace qx_test::compiled_both_ways;

// Rows pair a case name with a script body. Much of the table is about values that look equal and
// are not: -0 and 0 compare equal and differ only in their bits, so "u = -z" followed by "u = u +
// z" is worth a row although no comparison in the script could tell the results apart. In
// loops_and_flags a t of 0 gains 1, 3, 4 and 5 (the pass with n = 2 is skipped) and becomes 13,
// then is counted down until it falls below 3 and leaves the loop at 2.
const body_case cases[] = {
    {"integers", "t = i + 3\nt = t - ci\nt = i * t\nt = i / 7\nt = t + 1\n"},
    {"integer_division_gives_float", "u = i / 2\nt = 8 / i\n"},
    {"wrapping", "t = big + 1\nt = big * big\nt = t - big\nt = -big - 2\nt = t / -1\n"},
    {"float_bits", "u = z * 1\nu = -z\nu = u + z\nf = nan + 1\nu = 0 - 0.0\nu = f / 3\n"},
    {"nan_and_zero_comparisons",
     "flag = nan < 1\nflag = nan == nan\nflag = z == 0\nflag = nan != nan\nflag = z >= 0\nflag = -z <= z\n"},
    {"booleans", "flag = !b\nflag = b\nb = !flag\nflag = b == true\n"},
    {"string_falls_back", "s = s + \"x\"\nt = s\nflag = s < \"b\"\ns = s + t\n"},
    {"string_into_number_record", "t = s\nt = 5\n"},
    {"number_into_boolean_record", "flag = 1\nflag = true\n"},
    {"moved_on_the_left", "mv = 5\n"},
    {"moved_on_the_right", "t = mv\nmv = 4\n"},
    {"moved_stepped", "++mv\nmv += 1\n"},
    {"constant_assigned", "t = ci + 1\nci = 5\n"},
    {"constant_stepped", "++ci\n"},
    {"constant_compound", "cf += 1\n"},
    {"constant_read_into_float", "u = cf\nu = cf * 2\n"},
    {"linked_changes_alias", "ll = 9\nll += 1\n++ll\nt = li + ll\n"},
    {"relinked_alias", "ll := t\nll = 12\nt = t + 1\nli = ll\n"},
    {"division_by_zero", "t = i + 1\nt = i / 0\n"},
    {"float_division_by_zero", "u = f / 0\nu = -f / 0.0\nu = z / 0\n"},
    {"element_reads", "t = arr[0]\nu = arr[1]\nflag = arr[2]\nt = arr[i - 7]\nu = arr[4]\n"},
    {"element_out_of_range", "t = arr[0]\nt = arr[-9]\n"},
    {"element_growth", "t = arr[7]\nt = arr[6] + 1\n"},
    {"element_of_a_string", "t = s[0]\n"},
    {"element_writes", "arr[0] = i + 1\narr[1] = u\narr[2] = flag\narr[0] = arr[0] * 2\narr[3] = 4\n"},
    {"constant_array_written", "carr[0] = 5\n"},
    {"element_float_index", "t = arr[1.5]\narr[0.5] = 3\n"},
    {"wrong_types", "t = i\nt = b + 1\n"},
    {"number_condition", "if t\n t = 1\nend\n"},
    {"not_of_a_number", "flag = !t\n"},
    {"steps", "++i\ni++\n--f\nf--\n++t\n"},
    {"step_of_a_string", "++s\n"},
    {"conditionals",
     "if i > 3\n t = t + 1\nelse\n t = t - 1\nend\nif !(t < 0)\n u = u + 0.5\nend\nif b\n flag = !flag\nend\n"},
    {"loops_and_flags",
     "var n = 0\nwhile n < 5\n n += 1\n if n == 2\n  continue\n end\n t += n\n if t > 20\n  break\n end\nend\n"
     "loop\n t = t - 1\n if t < 3\n  break\n end\nend\nfor k = 0, k < 3, ++k\n arr[k] = k * f\nend\n"},
    {"definitions_in_passes", "var x = i\nx = x + 1\nt = x\n"},
    {"until_with_number", "loop\n t += 1\nuntil t\n"},
};

// The tree walk is the reference, so the rows state no expected values: a case that both ways get
// wrong alike passes. Outright values are checked only by the last test of this suite.
TEST(CompiledPaths, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : cases) compare_both_ways(c);
}

// Bodies that push a scope or none, and name = name, the same way (a suite of
// their own: a test entry of their own).
const body_case scope_cases[] = {
    // Bodies that bind no name run in the scope around them; the others keep theirs.
    {"if_bodies_with_and_without_var",
     "if i > 3\n t = i\nend\nif i > 3\n var x = 2\n t = t + x\nend\nif b\n u = f\nelse\n var y = 1\nend\n"},
    {"nested_ifs_binding_names",
     "if b\n if i > 3\n  var x = i\n  if x > 6\n   t = x + 1\n  end\n end\n t = t * 2\nend\n"},
    {"name_bound_in_a_body_read_after_it", "if b\n var y = 5\n t = y\nend\nt = y\n"},
    {"name_bound_in_an_else_read_after_it", "if !b\n t = 1\nelse\n var y = 5\nend\nu = y\n"},
    {"definition_after_a_body_without_scope", "if b\n t = i\nend\nvar t2 = t\nt = t2 + 1\n"},
    {"scope_tag_in_a_body", "if b\n t = local.t\nend\n"},
    {"scope_tag_held_in_a_variable", "var here = local\nif b\n t = here.t\nend\n"},
    {"loops_without_scope",
     "var n = 0\nwhile n < 3\n n += 1\n t = t + n\nend\nloop\n n -= 1\nuntil n < 1\n"
     "for k = 0, k < 2, ++k\n for j = k, j < 3, ++j\n  t = t + j\n end\nend\n"},
    {"loop_bodies_defining_each_pass",
     "var n = 0\nwhile n < 3\n var w = n * 2\n n += 1\n t = w\nend\nfor k = 0, k < 2, ++k\n var v = k\n u = v\nend\n"},
    {"definitions_around_a_loop_without_scope",
     "for k = 0, k < 2, ++k\n var n = k\n while n < 2\n  n += 1\n end\n var m = n\n t = t + m\nend\n"},
    // name = name over every kind of value and record.
    {"name_to_name_numbers", "t = i\nu = f\nu = z\nf = nan\nt = big\nt = t\n"},
    {"name_to_name_booleans", "flag = b\nb = flag\nflag = flag\n"},
    {"name_to_name_other_types", "t = f\nu = i\nflag = t\nt = s\ns = b\n"},
    {"name_to_name_constant_and_linked", "t = ci\nu = cf\nli = t\nt = ll\nll = u\n"},
    {"name_to_name_into_a_constant", "ci = t\n"},
    {"name_to_name_from_a_moved", "u = mv\nt = mv\n"},
    {"name_to_name_into_a_moved", "mv = t\n"},
    {"name_to_name_arrays", "t = arr\narr = carr\n"},
    {"name_to_name_shared_scalars", "t = 1\nli = t\n++t\nflag = true\nb = flag\nflag = !flag\nu = li\n"},
    {"outer_name_defined_later_read_in_a_loop",
     "function h()\n var n = 0\n var s = 0\n while n < 2\n  n += 1\n  s = s + i\n end\n var i = 100\n"
     " return s + i\nend\nt = h()\n"},
};

// Leaving out a scope is only right when the body binds no name, and the rows reading y after its
// body would expose a binding that escaped. In outer_name_defined_later_read_in_a_loop the loop
// has to add the outer i twice although the function later defines its own: with the outer i at 7,
// s is 14 and h returns 114. Resolving i to the later local would change that sum. In
// loops_without_scope t gains 6 from the first loop and 3 from each pass of the outer for, 12 in
// all.
TEST(CompiledBodies, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : scope_cases) compare_both_ways(c);
}

// "=" into an element at or past the end of an array, which grows it, and
// loops whose bodies fall back, the same way.
const body_case growth_cases[] = {
    {"growth_at_size", "arr[5] = i\narr[6] = f\narr[7] = b\n"},
    {"growth_past_size", "arr[8] = z\narr[5] = nan\nempty[3] = flag\n"},
    {"growth_past_the_cap", "arr[16777221] = 1\n"},
    {"growth_into_an_empty_array", "empty[0] = t\nempty[1] = u\nempty[2] = !flag\nt = empty[1]\n"},
    {"growth_of_every_value_kind",
     "empty[0] = i\nempty[1] = f\nempty[2] = z\nempty[3] = nan\nempty[4] = big\nempty[5] = b\n"
     "empty[6] = s\nempty[7] = arr\nempty[8] = i + 1\nempty[9] = f * 2\nempty[10] = i < 3\n"
     "empty[11] = 1000000\nempty[12] = -0.0\nempty[13] = true\nempty[14] = \"x\"\n"},
    {"growth_from_constants_linked_and_moved",
     "empty[0] = ci\nempty[1] = cf\nempty[2] = ll\nempty[3] = carr\nempty[4] = mv\nmv = 8\n"},
    {"growth_from_a_constant_boolean", "constant cb = false\nempty[0] = cb\nempty[1] = cb\n"},
    {"growth_then_alias_changes", "empty[0] = t\nt = 9\nempty[1] = li\nll = 3\n"},
    {"growth_through_aliases_of_the_array",
     "link al = empty\nal[0] = 1\nvar al2 = 0\nal2 := empty\nal2[1] = b\nempty[2] = al[1]\n"},
    {"growth_of_a_constant_array", "carr[2] = 5\n"},
    {"growth_of_a_linked_array", "link la = arr\nla[5] = u\narr[6] = la[5]\n"},
    {"growth_of_a_moved_array", "marr[2] = 3\nmarr[4] = b\n"},
    {"growth_reading_the_grown_array", "empty[0] = 1\nempty[1] = empty[0] + 1\narr[5] = arr[4]\n"},
    {"growth_at_a_negative_index", "arr[-6] = 1\n"},
    {"growth_at_a_float_index", "arr[5.5] = 1\nempty[0.0] = 2\n"},
    {"growth_at_a_boolean_index", "empty[b] = 1\n"},
    {"growth_of_a_nested_array", "arr[5] = carr\narr[5][2] = 7\narr[5][4] = b\n"},
    {"growth_of_a_string", "s[3] = 1\n"},
    {"growth_of_a_number", "t[0] = 1\n"},
    {"growth_by_a_named_index", "var k = 5\narr[k] = k\nk = 7\narr[k] = k * 2\narr[k + 1] = u\n"},
    {"growth_each_pass",
     "for k = 0, k < 4, ++k\n empty[k] = k * f\nend\nvar n = 0\nwhile n < 3\n marr[n + 2] = n < 1\n n += 1\nend\n"},
    // Loop bodies whose statements fall back (calls, strings, remainders).
    {"loop_bodies_falling_back",
     "function h(x)\n return x + 1\nend\nfor k = 0, k < 3, ++k\n t = h(t)\n s = s + \"y\"\n u = k % 2\nend\n"
     "var n = 0\nwhile n < 3\n n = h(n)\n if n % 2 == 1\n  t = h(t)\n else\n  u = u + 1\n end\nend\n"},
    {"if_bodies_falling_back",
     "function h(x)\n return x * 2\nend\nif i > 3\n t = h(i)\nend\nif b\n s = s + \"z\"\n t = h(t)\nend\n"},
};

// The looped run gives many rows a second meaning: the first pass grows the array, and later
// passes find the element present and store into it, so one compiled statement takes both routes.
// In growth_past_size the array of five elements is written at 8, which leaves 5 to 7 as a gap,
// and the next statement then writes into that gap at 5. The rows that change t or ll after the
// store show whether a new element shares a record with the name it came from.
TEST(CompiledGrowth, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : growth_cases) compare_both_ways(c);
}

// Loops whose condition, body and step run fused in one loop (a for or while
// comparing two names or constants), and foreach bodies, the same way.
const body_case loop_cases[] = {
    // Every step kind the fused loop runs inline, and one it hands to the step's form.
    {"step_kinds",
     "for k = 0, k < 5, ++k\n t += k\nend\nfor k = 5, k > 0, --k\n t += k\nend\n"
     "for k = 0, k <= 9, k += 3\n t += k\nend\nfor k = 9, k >= 0, k -= 4\n t += k\nend\n"
     "for k = 1, k < 50, k += k\n t += k\nend\nfor k = 0, k < 6, k = k + 2\n t += k\nend\n"
     "for k = 0, k < 3, k++\n t += k\nend\nfor k = 0, k != 4, ++k\n t += k\nend\n"},
    {"steps_by_names_and_constants",
     "var c = 2\nfor k = 0, k < 7, k += c\n t += k\nend\nfor k = 0, 7 > k, k += ci\n t += k\nend\n"
     "var j = 0\nfor k = 1, k <= 4, ++k\n j += k\n t += j\nend\nfor k = cf, k < 6, k += cf\n u += k\nend\n"
     "for k = 0, k < 3, k += f\n u += k\nend\nfor k = 0, ci > k, k += ll\n t += k\nend\n"},
    {"comparisons_of_every_kind",
     "for k = 0, k == 0, ++k\n t += 1\nend\nfor k = 3, 0 < k, --k\n t += k\nend\n"
     "for k = 0, k <= i, ++k\n t += 1\nend\nfor k = 10, i >= k, --k\n t += 1\nend\n"
     "var n = 0\nwhile n < i\n n += 1\nend\nwhile n >= 2\n n -= 2\n t += n\nend\nwhile n != 5\n n += 1\nend\n"
     "while 3 > n\n n += 1\nend\nt = t + n\n"},
    {"bounds_changed_in_the_body",
     "var n = 5\nfor k = 0, k < n, ++k\n n -= 1\n t += k\nend\n"
     "n = 2\nfor k = 0, k < n, ++k\n if n < 6\n  n += 1\n end\n t += 1\nend\n"
     "var m = 3\nwhile t < m\n m = m + 0.5\n t += 1\nend\nu = m\n"},
    {"loop_variable_assigned_in_the_body",
     "for k = 0, k < 10, ++k\n k += 2\n t += k\nend\nfor k = 0, k < 4, ++k\n k = k + 0.5\n u += k\nend\n"
     "for k = 0, k < 3, ++k\n k = true\nend\n"},
    {"loop_variable_becomes_a_string",
     "for k = 0, k < 3, ++k\n t += 1\n k = \"x\"\nend\n"},
    {"loop_variable_rebound",
     "for k = 0, k < 3, ++k\n t += 1\n k := s\nend\n"},
    {"bound_rebound_in_the_body",
     "var n = 4\nfor k = 0, k < n, ++k\n t += 1\n if k == 1\n  n := f\n end\nend\n"
     "var m = 6\nwhile t < m\n t += 1\n m := ci\nend\n"},
    {"bound_rebound_to_a_string",
     "var n = 4\nwhile t < n\n t += 1\n n := s\nend\n"},
    {"bound_unlinked_and_relinked",
     "var n = 3\nlink ln = n\nfor k = 0, k < ln, ++k\n t += 1\n n += 1\n if k == 4\n  context.unlink_var(\"ln\")\n end\nend\n"},
    {"bound_defined_in_the_body",
     "var n = 3\nfor k = 0, k < n, ++k\n var n = 1\n t += n\nend\nu = n\n"},
    {"float_bounds_and_steps",
     "for k = 0.5, k < 3, ++k\n u += k\nend\nfor k = 0, k < 2.5, k += 0.25\n u += k\nend\n"
     "for k = z, k <= 1, k += 0.5\n u = u + k\nend\nfor k = 0, k < nan, ++k\n t += 1\nend\n"
     "var x = 0.1\nwhile x < 1\n x += 0.1\n t += 1\nend\nu = x\n"},
    {"boolean_bound", "for k = 0, k < b, ++k\n t += 1\nend\n"},
    {"string_bound", "for k = 0, k < s, ++k\n t += 1\nend\n"},
    {"boolean_loop_variable", "for k = false, k < 3, ++k\n t += 1\nend\n"},
    {"string_loop_variable", "var w = \"a\"\nwhile w < \"aaaa\"\n w = w + \"a\"\n t += 1\nend\n"},
    {"huge_bounds",
     "for k = big - 2, k <= big, ++k\n t += 1\n if t > 5\n  break\n end\nend\nu = big\n"
     "for k = -big - 1, k < -big + 1, ++k\n t += 1\nend\n"
     "for k = big - 1, k > 0, k += big\n t += 1\n if t > 12\n  break\n end\nend\n"
     "var n = big\nwhile n > 0\n n += 1\n t += 1\nend\nu = n\n"},
    {"break_continue_and_flags",
     "for k = 0, k < 10, ++k\n if k % 2 == 0\n  continue\n end\n t += k\n if k > 6\n  break\n end\nend\n"
     "var n = 0\nwhile n < 10\n n += 1\n if n < 4\n  continue\n end\n t += n\n if n == 7\n  break\n end\nend\n"
     "break\nfor k = 0, k < 2, ++k\n t += 1\nend\ncontinue\nwhile n < 12\n n += 1\nend\n"},
    {"return_inside",
     "function h(m)\n for k = 0, k < m, ++k\n  if k == 3\n   return k * 10\n  end\n end\n return -1\nend\n"
     "function g(m)\n var n = 0\n while n < m\n  n += 1\n  if n == 2\n   return n\n  end\n end\n return 0\nend\n"
     "t = h(5) + h(2) + g(4)\n"},
    {"errors_inside",
     "for k = 0, k < 5, ++k\n t += k\n if k == 2\n  t = t / 0\n end\nend\n"},
    {"error_in_the_step", "for k = 0, k < 5, k += s\n t += 1\nend\n"},
    {"error_in_the_condition", "for k = 0, k < 5, ++k\n t += 1\n k = s\nend\n"},
    {"constant_and_moved_loop_bounds",
     "for k = 0, k < ci, ++k\n t += 1\nend\nfor k = 0, k < mv, ++k\n t += 1\nend\n"
     "while t < ci * 3\n t += 1\nend\nfor k = cf, k < 4, ++k\n u += k\nend\n"},
    {"stepping_a_constant", "for k = 0, ci > k, ci += 1\n t += 1\nend\n"},
    {"stepping_a_moved", "for k = 0, mv < 6, ++mv\n t += 1\nend\n"},
    {"nested_and_scoped_passes",
     "for k = 0, k < 3, ++k\n var x = k * 2\n for j = 0, j < x, j += 2\n  var y = j\n  t += y\n end\nend\n"
     "var n = 0\nwhile n < 3\n var w = n\n n += 1\n u = u + w\nend\n"},
    {"one_line_bodies",
     "for k = 0, k < 4, ++k\n t = k\nend\nvar n = 0\nwhile n < 4\n n += 1\nend\nt = t + n\n"},
    {"empty_bodies_and_no_pass",
     "for k = 0, k < 0, ++k\n t = 99\nend\nvar n = 5\nwhile n < 3\n t = 99\nend\nfor k = 0, k < 3, ++k\nend\n"},
    // foreach over arrays, with the element bound in place.
    {"foreach_sums_and_aliases",
     "foreach x in arr\n t = t + 1\nend\nforeach x in carr\n t += x\nend\nforeach x in marr\n t += x\nend\n"
     "var a = {1, 2, 3}\nforeach x in a\n x = x * 10\nend\nforeach x in a\n t += x\nend\nu = a[2]\n"},
    {"foreach_element_aliases_kept",
     "var a = {1, 2.5, true}\nvar keep = 0\nforeach x in a\n keep := x\nend\nkeep = 7\nt = a[2]\n"
     "foreach x in a\n x += 1\nend\nempty[0] = a[0]\n"},
    {"foreach_element_assigned_by_kind",
     "var a = {1, 2.5, true, \"q\"}\nforeach x in a\n x = 5\nend\nt = a[3]\n"
     "foreach x in arr\n x = f\nend\n"},
    {"foreach_over_a_constant_array", "foreach x in carr\n x = 5\nend\n"},
    {"foreach_over_a_linked_array",
     "link la = arr\nforeach x in la\n if x == 1\n  x = 4\n end\nend\nt = arr[0]\n"},
    {"foreach_over_a_moved_array", "foreach x in marr\n x += 1\n t += x\nend\n"},
    {"foreach_array_grown_in_the_body",
     "var a = {1, 2}\nforeach x in a\n t += 1\n if t < 6\n  a[a.size] = x + 1\n end\nend\nu = a.size\n"},
    {"foreach_array_shrunk_in_the_body",
     "var a = {1, 2, 3, 4, 5}\nforeach x in a\n t += x\n a.pop_back()\nend\nu = a.size\n"},
    {"foreach_array_replaced_in_the_body",
     "var a = {1, 2, 3}\nforeach x in a\n t += x\n a = {7}\nend\nu = a[0]\n"},
    {"foreach_flags_and_return",
     "foreach x in arr\n if x == 1\n  continue\n end\n t += 1\n if t > 2\n  break\n end\nend\n"
     "function h(a)\n foreach x in a\n  if x > 1\n   return x\n  end\n end\n return 0\nend\nt = t + h({1, 5, 9})\n"},
    {"foreach_error_inside", "foreach x in arr\n t += x\nend\n"},
    {"foreach_defines_each_pass",
     "foreach x in carr\n var y = x * 2\n t += y\nend\nforeach x in arr do t = t + 1\n"},
    {"foreach_other_containers",
     "foreach c in s\n t += 1\nend\nforeach k in range(4)\n t += k\nend\n"
     "var l = new list\nl.push_back(2)\nl.push_back(3)\nforeach x in l\n t += x\nend\n"
     "var m = new hash_map\nm[\"a\"] = 1\nforeach p in m\n t += p.second\nend\nforeach x in 5\n t = 0\nend\n"},
};

// The fused loop has to read its bound and its variable afresh in each pass. In
// bounds_changed_in_the_body the first loop starts with n = 5 but runs 3 passes, as n falls to 2
// while k climbs to 3; the second starts with n = 2 and runs 6. A bound read once would give 5 and
// 2. In step_kinds the doubling loop visits 1, 2, 4, 8, 16 and 32, and all its loops together add
// 136 to t. In return_inside the three calls give 30, -1 and 2, so t is 31.
TEST(CompiledLoops, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : loop_cases) compare_both_ways(c);
}

// f() run on a thread of its own with a stack of 2 MiB, so that a recursion
// reaches its end soon (the stack's limit is worked out per thread).
std::string on_small_stack(const std::function<std::string()>& f) {
    // What the thread needs and what it gives back, kept on the caller's stack. The function is
    // held by pointer and not copied; both it and this record stay alive because the caller waits
    // for the thread before it returns.
    struct job {
        const std::function<std::string()>* f;
        std::string out;
    } j{&f, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 2u << 20 is 2097152 bytes. The size has to be set before the thread is created, since a
    // running thread's stack cannot be resized through its attributes.
    pthread_attr_setstacksize(&attr, 2u << 20);
    pthread_t t;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so the job travels through the void pointer argument instead of a capture.
    const int started = pthread_create(
        &t, &attr,
        [](void* p) -> void* {
            auto* jp = static_cast<job*>(p);
            // f must not let an exception out: there is no handler above it on this thread, and an
            // exception that leaves a thread's start function ends the process.
            jp->out = (*jp->f)();
            return nullptr;
        },
        &j);
    // The attributes are used only while the thread is being created, so they can be released
    // while it is still running, and are released on the failure path too.
    pthread_attr_destroy(&attr);
    // Without a thread f still runs, on the caller's own stack. The result has the same form, but
    // a recursion may then go much deeper before it ends.
    if (started != 0) return f();
    // The join is what makes reading j.out valid: it waits until the thread has finished writing
    // the string, and it keeps j from going out of scope under a running thread.
    pthread_join(t, nullptr);
    return j.out;
}

// Recursion through compiled bodies, whose stack is checked once per run of a
// body, ends in the overflow error at a statement of the recursing function,
// both ways (how deep each gets differs: their frames differ).
TEST(CompiledPaths, RecursionThroughCompiledBodiesOverflows) {
    // Two places from which a compiled body can recurse: after an if and a while have finished, in
    // the function's own body, and from inside an if within a running for, where the loops of all
    // outer calls are still open. Neither has an end condition, so only the stack limit stops
    // them.
    const char* const recursions[] = {
        "function r(n)\n if n > 0\n  t = n\n  u = u + 1\n end\n var k = 0\n while k < 1\n  k += 1\n end\n"
        " r(n + 1)\nend\nr(1)\n",
        "function r(n)\n for k = 0, k < 2, ++k\n  t = t + 1\n  if k == 1\n   r(n + 1)\n  end\n end\nend\nr(1)\n",
    };
    // The number of the script's first line after the prelude, which is the "function" line of the
    // recursion: line numbers start at 1, and the newlines of the prelude are the lines before it.
    // This needs the prelude to end with a newline.
    const long first = 1 + static_cast<long>(std::count(prelude, prelude + std::strlen(prelude), '\n'));
    for (const char* r : recursions)
        for (const bool tree_walk : {false, true}) {
            // outcome is called inside the lambda so that the whole run, including the setup of
            // its context, happens on the small stack. Capturing by reference is enough, as
            // on_small_stack returns only after the lambda has finished.
            const std::string out = on_small_stack([&] { return outcome(std::string(prelude) + r, tree_walk); });
            // The error is expected on the first line of the outcome, so the search is kept to it
            // and cannot match text among the variables below. With no newline, find gives npos
            // and substr takes the whole string.
            const std::string head = out.substr(0, out.find('\n'));
            EXPECT_NE(head.find("Runtime Error: Stack overflow."), std::string::npos) << out;
            // This one is an ASSERT because the next lines compute with the position: adding 5 to
            // npos would wrap round to 4 and read a number from the wrong place.
            const std::size_t at = head.find("line ");
            ASSERT_NE(at, std::string::npos) << out;
            // Skips the five characters of "line "; stol then reads digits and stops at the first
            // character that is not one, so text after the number does no harm.
            const long line = std::stol(head.substr(at + 5));
            // The script's last line is the outer call r(1) and the one before it the function's
            // closing "end". The first recursion has 12 lines, so its closing line is first + 12 -
            // 2 = first + 10, which leaves the outer call out.
            const long last = first + static_cast<long>(std::count(r, r + std::strlen(r), '\n')) - 2;
            // The lower end is exclusive to leave out the "function" line. An error reported
            // there, or at the outer call, would mean that the position was not taken from a
            // statement of the recursing function.
            EXPECT_TRUE(line > first && line <= last) << line << " " << out;
        }
}

// The compiled forms reach an element from the deque's blocks without its size:
// against size() and operator[] on arrays grown at either end and shrunk, every
// index around their ends and blocks, and indexes far past them.
TEST(CompiledPaths, ArrayReachMatchesTheDeque) {
    // The six shapes differ in how they were built, not only in size, because a deque's layout
    // depends on its history. Shape 0 is left untouched, as an array that has held nothing.
    std::vector<array_type> shapes(6);
    for (int k = 0; k < 200; ++k) shapes[1].push_back(any::make<numeric>(k));
    // Growing at the front fills blocks from their ends backwards, so the first element need not
    // lie at the start of a block.
    for (int k = 0; k < 130; ++k) shapes[2].push_front(any::make<numeric>(k));
    for (int k = 0; k < 300; ++k) shapes[3].push_back(any::make<numeric>(k));
    // Leaves 230 elements, with the first one 70 places after where the array began. A reach that
    // counted from the start of the first block, not from the first element, would be off here.
    for (int k = 0; k < 70; ++k) shapes[3].pop_front();
    for (int k = 0; k < 64; ++k) shapes[4].push_back(any::make<numeric>(k));
    // Five elements in front of 64 make 69, so the array has been extended at both ends.
    for (int k = 0; k < 5; ++k) shapes[4].push_front(any::make<numeric>(k));
    for (int k = 0; k < 128; ++k) shapes[5].push_back(any::make<numeric>(k));
    // Empty again, like shape 0, but after having used storage for 128 elements; a reach that
    // trusted leftover blocks would find elements that no longer exist.
    for (int k = 0; k < 128; ++k) shapes[5].pop_back();
    // Indexes large enough to break address arithmetic. Scaled to bytes for an element size that
    // is a multiple of 4, (1 << 62) + 5 wraps in 64 bits to the same offset as index 5, so a check
    // made after the scaling would wrongly accept it. The last value is the largest signed 64-bit
    // integer.
    const std::uint64_t far[] = {1ull << 20, 1ull << 40, (1ull << 62) + 5, (1ull << 63) - 1};
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        const array_type& arr = shapes[n];
        // The 140 indexes beyond the end go through the unused rest of the last block and on past
        // it; for the empty shapes they are the whole test. Addresses are compared, not values, so
        // a copy or an equal neighbour would not pass. The expected address is formed only for an
        // index below size(), because operator[] beyond it is undefined.
        for (std::uint64_t at = 0; at < arr.size() + 140; ++at)
            EXPECT_EQ(compiled::element_at(arr, at), at < arr.size() ? &arr[at] : nullptr) << n << " " << at;
        for (std::uint64_t at : far) EXPECT_EQ(compiled::element_at(arr, at), nullptr) << n << " " << at;
    }
}

// The holder type test of the hot paths against any::is, on records of every
// kind: shared and private holders, marks and protection levels, other types.
TEST(CompiledPaths, HolderTestsMatchIs) {
    // The order matters: the two checks at the end pick entries 2 and 6 by position, so a new
    // value belongs after those. The default any comes first to cover a record with nothing in it,
    // and the text and the character are there to be refused by both tests.
    std::vector<any> values = {any(),
                               any::make<numeric>(0),
                               any::make<numeric>(123456789),
                               any::make<numeric>(2.5),
                               any::make_constant<numeric>(7),
                               any::make<bool>(true),
                               any::make<bool>(false),
                               any::make_protect<bool>(true),
                               any::make<std::string>("1"),
                               any::make<char>('x'),
                               any::make<array_type>(),
                               any::make<list_type>()};
    // A copy of entry 1, so that the same holder is seen through more than one any; being shared
    // must not change the answer about its type.
    any shared = values[1];
    values.push_back(shared);
    // A number overwritten in its holder, from 5 to 6, must still be recognised as a number
    // afterwards, since the hot paths make this test again on records they have already stepped.
    any stepped = any::make<numeric>(5);
    in_place::store_number(stepped, numeric(6));
    values.push_back(stepped);
    for (std::size_t k = 0; k < values.size(); ++k) {
        // The quick test has to agree with is() in both directions. A false yes would treat
        // another type's storage as a number, while a false no would only send the value to the
        // general path.
        EXPECT_EQ(compiled::holds<numeric>(values[k]), values[k].is<numeric>()) << k;
        EXPECT_EQ(compiled::holds<bool>(values[k]), values[k].is<bool>()) << k;
    }
    // Agreement alone would also be reached if both tests refused everything, so one number
    // (123456789) and one boolean (false) are required to be accepted outright.
    EXPECT_TRUE(compiled::holds<numeric>(values[2]));
    EXPECT_TRUE(compiled::holds<bool>(values[6]));
}

// The table is only worth its while if the compiled forms take its values at
// all: a few outcomes checked outright.
TEST(CompiledPaths, CompiledFormsGiveTheValues) {
    // The body brings its own loop of three passes, as outcome is called directly here and not
    // through compare_both_ways. Each pass changes a number, a float, a boolean and an element.
    const std::string text = std::string(prelude) +
                             "for q = 0, q < 3, ++q\n t = t + i\n u = u - f\n flag = !flag\n arr[0] = t\nend\n";
    // The false asks for the compiled run; the tree walk is not consulted, which makes these
    // expectations independent of it.
    const std::string out = outcome(text, false);
    // With t starting at 0 and i at 7, the passes give 7, 14 and 21. The search string includes
    // the mark and the level, so a right value with a changed mark would fail as well.
    EXPECT_NE(out.find("t: qx::numeric 21 mark 0 level 0"), std::string::npos) << out;
    // Three flips from false go true, false, true. The odd number of passes matters: after an even
    // one the flag would be back where it began, and a skipped "!" would go unseen.
    EXPECT_NE(out.find("flag: qx::boolean true"), std::string::npos) << out;
    // The element holds what t had in the last pass, while the other four keep their values from
    // the prelude. Printing -0 for the last one also shows that its sign survived.
    EXPECT_NE(out.find("arr: qx::array {21, 2.5, true, t, -0} [qx::numeric 21 mark 0 level 0]"), std::string::npos) << out;
}

}  // namespace

}  // namespace compiled_paths_test
