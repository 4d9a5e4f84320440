// Remainders, powers, "&&" and "||", and compound assignments and steps of
// array elements, compiled: each body runs both ways (compiled, and by the
// tree walk) after the shared prelude, once and in a loop, and must leave the
// same error, values, bits, marks and sharing.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "statement/compiled/forms.h"
#include "support/bare_context.h"
#include "support/compiled_both_ways.h"

namespace compiled_exprs_test {

namespace {

using namespace qx;
using namespace qx_test::compiled_both_ways;

// A row is a case name and the script body that the test below hands to compare_both_ways, so a
// new case is one more row. Bodies use names the prelude defines, and one statement leaves its
// values for the next. An error ends a run, so whatever follows a failing statement is not
// exercised; a form that may fail is best given a row of its own. In remainder_chain the first
// result is below 2147483648 in size, so the next product stays under 2^62: it fits 64 bits but
// can need more than the 53 exact bits of a double.
const body_case remainders_and_powers[] = {
    {"remainders_of_integers", "u = i % 3\nt = -i % 3\nu = i % -3\nt = i % i\nu = -i % i\n"},
    {"remainders_of_floats", "u = f % 0.7\nu = -f % 2\nu = z % 3\nu = f % z\nu = 1000000000000.5 % f\n"},
    {"remainder_by_zero", "u = i % 0\nt = f % 0\nu = i % 0.0\n"},
    {"remainders_at_the_edges", "u = big % -1\nu = (-big - 1) % -1\nu = (-big - 1) % 7\nu = big % big\nu = 3 % big\n"},
    {"remainders_of_nan_and_infinity",
     "u = nan % 2\nu = 2 % nan\nu = (1 / 0.0) % 3\nu = 5 % (1 / 0.0)\nu = -5 % (-1 / 0.0)\n"},
    {"remainder_chain", "u = (i * 1103515245 + 12345) % 2147483648\nu = (u * 1103515245 + 12345) % 2147483648\n"},
    {"remainder_of_other_types", "u = s % 2\n"},
    {"remainder_of_a_boolean", "t = i % b\n"},
    {"remainder_into_a_boolean_record", "flag = i % 2\n"},
    {"remainder_of_constant_linked_and_moved", "u = ci % ll\nu = cf % mv\nt = mv % 2\nu = li % ci\n"},
    {"remainder_in_conditions", "if i % 2 == 1\n t = 1\nend\nflag = i % 2 == 0\nflag = f % 1 != 0.5\n"},
    {"powers", "u = i ^ 2\nu = 2 ^ -1\nu = 0 ^ 0\nu = f ^ 0.5\nu = -8 ^ (1 / 3)\nu = i ^ i\n"},
    {"powers_at_the_edges", "u = big ^ 2\nu = z ^ -1\nu = nan ^ 0\nu = 1 ^ nan\nu = 10 ^ 5000\nu = 10 ^ -5000\n"},
    {"power_of_other_types", "u = b ^ 2\n"},
    {"power_of_a_string", "u = 2 ^ s\n"},
    {"power_into_a_boolean_record", "flag = 2 ^ 2\n"},
    // A number constant on the right is read from the node of the operator.
    {"constants_on_the_right",
     "u = (i + 1) * 2.5\nt = (t - 3) * -1\nu = (f + 0) % -0.0\nu = (i * 1) ^ -0.5\nt = (big + 1) - 1\n"
     "u = (u - 1.5) % 1000000000000000000000.0\nt = (s + 1) * 2\n"},
    {"constants_on_the_right_of_other_types", "t = (b + 1) * 2\n"},
    {"powers_and_remainders_mixed", "u = (i ^ 3) % 5\nt = i * 2 - 1\nu = t % (2 ^ 2)\n"},
};

// The loop goes on after a mismatch: a fatal gtest assertion inside a helper returns from that
// helper only, so one bad row does not hide the rows after it. An exception that leaves
// compare_both_ways would end the whole table.
TEST(CompiledRemainders, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : remainders_and_powers) compare_both_ways(c);
}

// "&&" and "||" give a boolean and read the right side only when the left
// does not decide; a side that is no boolean is an error when it is read.
const body_case logic[] = {
    {"and_or_of_booleans", "flag = b && flag\nflag = b || flag\nflag = !b && b\nflag = !b || !flag\n"},
    {"and_or_of_comparisons", "flag = i > 3 && f < 3\nflag = i < 3 || f > 3\nflag = nan < 1 || nan >= 1\n"},
    {"right_side_not_read", "flag = !b && i\nflag = b || s\nflag = !b && 1\nflag = b || nan\n"},
    {"right_side_not_a_boolean", "flag = b && i\n"},
    {"left_side_not_a_boolean", "flag = i && b\n"},
    {"left_side_a_string", "flag = s || b\n"},
    {"right_side_a_string", "flag = !b || s\n"},
    {"right_side_growth_not_read", "flag = !b && arr[9]\nflag = b || arr[9]\nflag = !b && arr[-1]\n"},
    {"right_side_growth_read", "flag = b && arr[9]\n"},
    {"right_side_call_not_run",
     "function h()\n t = 99\n return true\nend\nflag = !b && h()\nflag = b || h()\nflag = b && h()\n"},
    {"result_into_a_number_record", "t = b && b\n"},
    {"and_or_chains", "flag = b && i > 3 && !flag || f < 0\nflag = (flag || !b) && (i == 7 || nan == nan)\n"},
    {"and_or_in_conditions",
     "if b && i > 3\n t = 1\nend\nif !b || f < 0\n t = 2\nelse\n u = 1.5\nend\nvar n = 0\n"
     "while n < 4 && (b || flag)\n n += 1\nend\nt = n\n"},
    {"and_or_of_constants_linked_and_moved",
     "constant cb = true\nflag = cb && b\nlink lb = flag\nflag = lb || cb\nvar mb = false\nmove(mb)\nflag = mb || b\n"},
    {"and_or_of_elements", "flag = arr[2] && b\nflag = arr[2] || arr[0]\nflag = !arr[2] && arr[0]\n"},
    {"not_of_and", "flag = !(b && flag)\nflag = !(i > 3 || flag)\n"},
};

// Operands that are errors when read serve as probes: with b true, "flag = !b && i" can end
// without an error only if the number i was not read. The arr[9] rows do the same for a read
// beyond the end of the array. The condition rows matter because a condition is compiled by
// another entry point than an assigned expression; there the last loop counts n from 0 to 4 while
// the right side holds, and leaves 4 in t.
TEST(CompiledLogic, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : logic) compare_both_ways(c);
}

// Compound assignments and steps of elements, their value dropped.
const body_case element_steps[] = {
    {"compound_on_integers", "arr[0] += i\narr[0] -= 3\narr[0] *= big\narr[0] /= 2\narr[0] %= 7\narr[0] ^= 2\n"},
    {"compound_on_floats_and_minus_zero", "arr[1] += f\narr[1] *= -1\narr[4] -= 0.0\narr[4] *= 1\narr[1] %= 0.7\n"},
    {"compound_wrapping", "arr[0] = big\narr[0] += 1\narr[0] *= 3\narr[0] -= big\n"},
    {"division_keeping_integers", "arr[0] = 12\narr[0] /= 4\narr[0] /= -1\narr[0] /= 5\n"},
    {"division_by_zero", "arr[0] += 1\narr[0] /= 0\n"},
    {"float_division_by_zero", "arr[1] /= 0.0\narr[4] /= 0\n"},
    {"remainder_by_zero", "arr[0] %= 0\narr[1] %= 0\n"},
    {"compound_on_a_boolean", "arr[2] += 1\n"},
    {"compound_text", "arr[3] += \"u\"\narr[3] += i\n"},
    {"compound_number_onto_text_element", "arr[3] -= 1\n"},
    {"compound_with_a_boolean", "arr[0] *= b\n"},
    {"compound_with_nan", "arr[0] += nan\narr[1] ^= nan\n"},
    {"compound_from_constant_linked_and_moved", "arr[0] += ci\narr[1] -= cf\narr[0] *= ll\narr[1] += mv\n"},
    {"compound_on_a_constant_array", "carr[0] += 1\n"},
    {"compound_on_a_moved_array", "marr[0] += 1\nmarr[1] *= 3\n"},
    {"compound_on_a_linked_array", "link la = arr\nla[0] += 5\narr[0] *= 2\nt = la[0]\n"},
    {"compound_on_a_linked_element", "link le = arr[0]\narr[0] += 2\nle *= 3\narr[0] -= 1\nt = le\n"},
    {"compound_on_a_shared_holder", "t = 1\narr[0] = 1\narr[0] += 5\nli = 1\narr[0] = li\narr[0] *= 4\n"},
    {"compound_element_onto_itself", "arr[0] += arr[0]\narr[1] *= arr[1]\narr[0] -= arr[1]\n"},
    {"compound_out_of_range", "arr[7] += 1\n"},
    {"compound_past_the_end", "empty[0] *= 2\n"},
    {"compound_negative_index", "arr[-1] += 1\narr[-5] *= 2\n"},
    {"compound_far_negative_index", "arr[-9] += 1\n"},
    {"compound_float_index", "arr[0.5] += 1\n"},
    {"compound_string_index", "arr[\"x\"] += 1\n"},
    {"compound_on_a_string", "s[0] += 1\n"},
    {"compound_on_a_number", "t[0] += 1\n"},
    {"compound_by_index_expressions", "arr[i - 7] += 2\narr[i % 2] -= 1\narr[t] *= 3\n"},
    {"compound_on_nested_arrays", "arr[3] = carr\narr[3][1] += 5\narr[3][0] ^= 3\nt = arr[3][1]\n"},
    {"compound_on_a_copied_constant_array", "var holder = {1, 2}\nholder[0] = carr\nholder[0][0] += 1\n"},
    {"compound_with_a_call_on_the_right", "function h()\n t = 5\n return 2\nend\narr[0] += h()\n"},
};

// Elements change their kind between steps, which one compiled statement has to follow. In
// division_keeping_integers the element goes 12, 3, -3 and then -0.6, so the last division leaves
// the integers; in the looped run the next pass stores 12 over that fraction and starts again. On
// a linked element the rows show whether both names still reach one record: from x, adding 2,
// multiplying by 3 through the link and subtracting 1 gives 3 * (x + 2) - 1 under either name. The
// shared holder rows would show an update in place that leaks into t or li.
TEST(CompiledElementSteps, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : element_steps) compare_both_ways(c);
}

// ++ and -- of elements, their value dropped.
const body_case element_increments[] = {
    {"steps", "++arr[0]\narr[0]++\n--arr[1]\narr[1]--\n++arr[4]\n--arr[4]\n"},
    {"step_wrapping", "arr[0] = big\n++arr[0]\n--arr[0]\n--arr[0]\n"},
    {"step_of_a_boolean", "++arr[2]\n"},
    {"step_of_text", "arr[3]++\n"},
    {"step_of_a_constant_element", "++carr[0]\n"},
    {"step_of_a_moved_array", "++marr[0]\nmarr[1]--\n"},
    {"step_of_a_linked_element", "link le = arr[1]\n++arr[1]\nle++\nu = le\n"},
    {"step_of_a_shared_holder", "t = 1\narr[0] = t\n++arr[0]\nflag = arr[0] == t\n"},
    {"step_out_of_range", "++arr[8]\n"},
    {"step_negative_index", "--arr[-4]\n++arr[-1]\n"},
    {"step_far_negative_index", "arr[-6]++\n"},
    {"step_float_index", "++arr[1.0]\n"},
    {"step_on_a_string", "++s[0]\n"},
    {"steps_over_every_element",
     "var n = 0\nwhile n < 5\n if n != 2 && n != 3\n  ++arr[n]\n  arr[n] += n\n end\n n += 1\nend\n"},
};

// In steps_over_every_element the same two statements meet a different element in each pass, so
// nothing learned about one element may be kept for the next. The indexes 2 and 3 are skipped
// because the array holds a boolean and a text there. Each visited element gains n + 1: with n at
// 4, an element of -0 becomes 1 by the step and 5 by the addition.
TEST(CompiledElementIncrements, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : element_increments) compare_both_ways(c);
}

// Conditions that read one element, a[r] and !a[r] with r a name or number
// constant, and element stores of number and boolean constants: the sieve's
// shapes, on every kind of element, index, mark and container.
const body_case element_conditions[] = {
    {"conditions_on_boolean_elements",
     "var bs = {true, false, true}\nif bs[0]\n t = 1\nend\nif !bs[1]\n t += 2\nelse\n t = 0\nend\n"
     "if !bs[2]\n t = 99\nend\nif (bs[1])\n t = 98\nend\nif !(bs[0])\n t = 97\nend\nflag = bs[1]\n"},
    {"conditions_indexed_by_names", "var bs = {true, false, true}\nvar k = 1\nif !bs[k]\n t = 1\nend\n"
                                    "if bs[li]\n t = 2\nend\nif !bs[ll]\n t += 3\nend\nif bs[k + 1]\n t += 4\nend\n"},
    {"condition_on_a_number_element", "if arr[0]\n t = 1\nend\n"},
    {"not_of_a_number_element", "if !arr[1]\n t = 1\nend\n"},
    {"not_of_a_text_element", "if !arr[3]\n t = 1\nend\n"},
    {"condition_on_arr_boolean",
     "if arr[2]\n t = 1\nend\nif !arr[2]\n t = 2\nend\nfor k = 0, k < 2, ++k\n if !arr[2]\n  t += 3\n end\nend\n"},
    {"condition_out_of_range", "if arr[9]\n t = 1\nend\n"},
    {"not_out_of_range", "if !arr[5]\n t = 1\nend\n"},
    {"condition_negative_index", "if !arr[-3]\n t = 1\nend\n"},
    {"condition_far_negative_index", "if arr[-8]\n t = 1\nend\n"},
    {"condition_float_index", "if arr[2.0]\n t = 1\nend\nif !arr[2.5]\n t = 2\nend\n"},
    {"condition_index_of_other_types", "if !arr[b]\n t = 1\nend\n"},
    {"condition_text_index", "if arr[s]\n t = 1\nend\n"},
    {"condition_index_constant_and_moved",
     "var bs = {true, false, true, false, true}\nif !bs[ci]\n t = 1\nend\nif bs[mv]\n t = 2\nend\n"},
    {"condition_on_a_string", "if s[0]\n t = 1\nend\n"},
    {"condition_on_a_number", "if !t[0]\n t = 1\nend\n"},
    {"condition_on_constant_linked_and_moved_arrays",
     "constant cb = {false, true}\nif !cb[0]\n t = 1\nend\nvar bs = {true}\nlink lb = bs\nif lb[0]\n t += 2\nend\n"
     "var mb = {false}\nmove(mb)\nif !mb[0]\n t += 4\nend\n"},
    {"condition_on_linked_and_shared_elements",
     "var bs = {false, false}\nlink le = bs[0]\nle = true\nif bs[0]\n t = 1\nend\nbs[1] = flag\nflag = true\n"
     "if !bs[1]\n t += 2\nend\nbs[1] = b\nif bs[1]\n t += 4\nend\n"},
    {"condition_array_changed_in_the_loop",
     "var w = {false, false, true}\nvar n = 0\nwhile !w[n]\n n += 1\n if n == 1\n  w = {false, false, false, true}\n end\nend\n"
     "t = n\nvar g = {false}\nn = 0\nwhile !g[n]\n g[n + 1] = n > 2\n n += 1\nend\nu = n\n"},
    {"condition_array_shrunk_in_the_loop",
     "var w = {false, false, false}\nvar n = 0\nwhile !w[n]\n w.pop_back()\n n += 1\nend\n"},
    {"condition_array_replaced_by_a_number", "var w = {false, false}\nvar n = 0\nwhile !w[n]\n w = 5\n n += 1\nend\n"},
    {"condition_element_replaced_by_a_number", "var w = {false, false}\nvar n = 0\nwhile !w[n]\n w[1] = 7\n n += 1\nend\n"},
    {"sieve",
     "var c = {}\nfor k = 0, k <= 40, ++k\n c[k] = false\nend\nfor k = 2, k <= 40, ++k\n if !c[k]\n  t += 1\n"
     "  for j = k * k, j <= 40, j += k\n   c[j] = true\n  end\n end\nend\nu = c[39]\n"},
};

// The rows that change the array inside the loop catch a condition that keeps an old array or
// size. With w first {false, false, true}, the body replaces it when n is 1; the new array has
// true at index 3, so n ends at 3, where the old one would have stopped it at 2. In the second
// half g grows by one element per pass and n ends at 4. The sieve adds 12 to t, one for each prime
// up to 40, and c[39] is true because 39 is reached from k = 3, counting 9, 12 and so on.
TEST(CompiledElementConditions, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : element_conditions) compare_both_ways(c);
}

// Stores whose right side is a literal number or boolean, crossed with the kinds of index,
// container and old element. The old element matters as much as the new value, because a store may
// find a record of the same type, one of another type, one shared with a name, or none at all. In
// constants_past_the_end the writes to 0, 3 and 5 leave gaps, and reading empty[1] afterwards
// compares what the two ways put into a gap.
const body_case element_constants[] = {
    {"booleans_into_boolean_elements", "var bs = {true, false}\nbs[0] = false\nbs[1] = true\nbs[1] = true\nflag = bs[0]\n"},
    {"numbers_into_number_elements",
     "arr[0] = 5\narr[1] = 0.5\narr[4] = -0.0\narr[0] = 9223372036854775807\narr[1] = 1000000\nt = arr[0]\n"},
    {"boolean_into_a_number_element", "arr[0] = true\n"},
    {"number_into_a_boolean_element", "arr[2] = 3\n"},
    {"constants_into_a_text_element", "arr[3] = true\narr[3] = 2\n"},
    {"constants_into_elements_indexed_by_names",
     "var k = 2\narr[k] = false\narr[li] = 4\narr[ll] = 1.25\narr[ci] = 8\narr[mv] = true\n"},
    {"constants_past_the_end", "empty[0] = true\nempty[3] = false\nempty[5] = 7\nt = empty.size\nflag = empty[1] == 0\n"},
    {"constant_far_past_the_end", "empty[100000000] = true\n"},
    {"constant_negative_index", "arr[-1] = false\narr[-5] = 2\n"},
    {"constant_far_negative_index", "arr[-6] = true\n"},
    {"constant_float_index", "arr[1.0] = true\narr[0.5] = false\n"},
    {"constant_text_index", "arr[s] = 1\n"},
    {"constant_into_a_constant_array", "carr[0] = 3\n"},
    {"boolean_into_a_constant_array", "constant cb = {true}\ncb[0] = false\n"},
    {"constants_into_a_moved_array", "marr[0] = true\nmarr[3] = false\n"},
    {"constants_into_a_linked_array", "link la = arr\nla[0] = 6\nla[2] = false\nt = arr[0]\nflag = arr[2]\n"},
    {"constants_into_linked_elements",
     "var bs = {true, false}\nlink le = bs[0]\nbs[0] = false\nflag = le\nlink ln = arr[0]\narr[0] = 12\nt = ln\n"},
    {"constants_into_shared_elements",
     "var bs = {false}\nbs[0] = flag\nbs[0] = true\nflag = !flag\narr[0] = t\narr[0] = 6\nt = t + 1\nu = arr[0]\n"},
    {"constants_into_a_string", "s[0] = true\n"},
    {"constants_into_a_number", "t[0] = 1\n"},
    {"constants_in_loops_over_a_changing_array",
     "var g = {}\nfor k = 0, k < 5, ++k\n g[k] = true\n if k == 2\n  g = {false}\n end\nend\nt = g.size\n"
     "var h = {1, 2, 3}\nfor k = 0, k < 3, ++k\n h[k] = false\n h.pop_back()\nend\nu = h.size\n"},
};

// The last row checks that growth and replacement of the array are seen by a store that runs
// repeatedly. The first loop fills g[0] to g[2], then swaps in an array of one element, so the
// store at k = 3 has to grow it again, to 4 elements, and the one at k = 4 makes the size 5. A
// size remembered from before the swap would take index 3 for the next free place.
TEST(CompiledElementConstants, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : element_constants) compare_both_ways(c);
}

// a[r] = name, the value's record read without a node.
const body_case element_names[] = {
    {"names_of_each_kind", "arr[0] = i\narr[1] = f\narr[4] = z\narr[1] = nan\narr[2] = flag\narr[0] = big\nt = arr[0]\n"},
    {"a_name_of_another_type", "arr[0] = b\narr[2] = i\n"},
    {"a_string_name", "arr[3] = s\narr[0] = s\n"},
    {"constant_linked_and_moved_names", "arr[0] = ci\narr[1] = cf\narr[0] = ll\narr[1] = mv\n"},
    {"the_element_then_changed", "arr[0] = t\nt = 5\narr[1] = u\nu += 1.5\nli = 4\narr[0] = ll\nll = 9\n"},
    {"names_past_the_end", "empty[0] = i\nempty[2] = f\nempty[3] = b\nempty[5] = s\nt = empty.size\n"},
    {"a_constant_past_the_end", "empty[1] = ci\nempty[2] = mv\nflag = empty[1] == ci\n"},
    {"arrays_as_values", "arr[0] = carr\narr[1] = arr\nempty[0] = marr\n"},
    {"names_into_marked_arrays", "carr[0] = i\n"},
    {"names_into_a_moved_array", "marr[0] = i\nmarr[2] = f\n"},
    {"names_at_bad_indexes", "arr[-1] = i\narr[0.5] = i\narr[-7] = f\n"},
    {"names_in_a_loop", "var a = {}\nfor k = 0, k < 6, ++k\n a[k] = k\n a[k] += t\nend\nforeach x in a\n t += x\nend\n"},
};

// A stored name and its element must part as they do in the tree walk, which the rows test by
// changing one after the store. In names_in_a_loop the addition to a[k] would disturb the loop
// itself if it reached k. Starting from t = T, the elements become 0 + T to 5 + T and the final t
// is 7 * T + 15: 15 from 0, then 120 in the next pass. The second pass is the stronger test, as
// adding 0 would hide a shared record.
TEST(CompiledElementNames, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : element_names) compare_both_ways(c);
}

// The tables above only test something if the nodes compile: each of these
// must, or the comparison would run the general path twice.
TEST(CompiledExprs, TheNewFormsCompile) {
    // One context serves the three loops below for its compiler alone. Nothing is run, so names
    // such as a, b and x need no definition; the checks look at which form is chosen, not at any
    // value.
    qx_test::bare_context bare;
    // Between them the texts cover a name and a constant as right operand, a negated operand, and
    // a nested mix with an element read. In the last one a single part without a compiled form
    // would be enough to lose the whole expression.
    const char* const exprs[] = {"a % b", "a ^ 2", "a && b", "a || !b", "(a % 3 == 1) && b[0] > 2"};
    for (const char* text : exprs) {
        // A fresh tree for each text, declared ahead of what is compiled from it. Locals are
        // destroyed in reverse order, so the arena and its nodes go first and cannot outlive a
        // tree they may point into.
        expr_tree tree;
        const std::string src(text);
        // The text goes in as a deque of characters with its charset, and the parsed expression
        // comes back through tree, whose root is what the compiled forms take.
        bare.ctx->compiler->build_expr(std::deque<char>(src.begin(), src.end()), tree, charset::utf8);
        compiled::arena nodes;
        // A null result stands for having no compiled form. It is an EXPECT so that the remaining
        // texts are still tried, and the text is printed because the pointer says nothing about
        // which one failed.
        EXPECT_NE(compiled::compile(tree.root, nodes), nullptr) << text;
    }
    // Conditions read as one element, not through the expression nodes.
    const char* const conditions[] = {"a[i]", "!a[i]", "!(a[2])", "(a[k])"};
    // The parenthesised texts check that brackets around the element, or between it and the "!",
    // do not push the condition onto a slower route.
    for (const char* text : conditions) {
        expr_tree tree;
        const std::string src(text);
        bare.ctx->compiler->build_expr(std::deque<char>(src.begin(), src.end()), tree, charset::utf8);
        compiled::test t(tree.root);
        // Three facts are needed together: the test did not fall back to the general path, it made
        // no expression node, and its left side refers to an element. Either of the first two
        // alone would also hold for some other form.
        EXPECT_TRUE(!t.general() && t.fast == nullptr && t.l.ref.at != nullptr) << text;
    }
    // One text for each compound operator, then a step written before and one written after the
    // element. The last has an element of an element as its target, so the container itself has to
    // be reached through an index.
    const char* const steps[] = {"a[i] += 1", "a[i] -= x", "a[0] *= 2", "a[i] /= 2", "a[i] %= 3",
                                 "a[i] ^= 2", "++a[i]", "a[i]--", "a[i][j] += 1"};
    for (const char* text : steps) {
        expr_tree tree;
        const std::string src(text);
        bare.ctx->compiler->build_expr(std::deque<char>(src.begin(), src.end()), tree, charset::utf8);
        // Here the tree is classified as a whole statement, not as a value: the result of a step
        // is dropped, which is what lets it take an element shape.
        compiled::line g(tree.root);
        // The range test relies on the order of the enumerators: all element step shapes have to
        // lie from element_increment to element_pow, with no unrelated shape between them. It does
        // not tell one operator from another, so a "-=" classified as "+=" would pass here and be
        // noticed only by the value comparisons of the tables.
        EXPECT_TRUE(g.is >= compiled::line::shape::element_increment && g.is <= compiled::line::shape::element_pow)
            << text;
    }
}

}  // namespace

}  // namespace compiled_exprs_test
