// Remainders, powers, "&&" and "||", and compound assignments and steps of
// array elements, compiled: each body runs both ways (compiled, and by the
// tree walk) after the shared prelude, once and in a loop, and must leave the
// same error, values, bits, marks and sharing.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "statement/compiled/element_steps.h"
#include "support/bare_context.h"
#include "support/compiled_both_ways.h"

namespace compiled_exprs_test {

namespace {

using namespace qx;
using namespace qx_test::compiled_both_ways;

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

TEST(CompiledElementIncrements, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : element_increments) compare_both_ways(c);
}

// The tables above only test something if the nodes compile: each of these
// must, or the comparison would run the general path twice.
TEST(CompiledExprs, TheNewFormsCompile) {
    qx_test::bare_context bare;
    const char* const exprs[] = {"a % b", "a ^ 2", "a && b", "a || !b", "(a % 3 == 1) && b[0] > 2"};
    for (const char* text : exprs) {
        expr_tree tree;
        const std::string src(text);
        bare.ctx->compiler->build_expr(std::deque<char>(src.begin(), src.end()), tree, charset::utf8);
        compiled::arena nodes;
        EXPECT_NE(compiled::compile(tree.root, nodes), nullptr) << text;
    }
    const char* const steps[] = {"a[i] += 1", "a[i] -= x", "a[0] *= 2", "a[i] /= 2", "a[i] %= 3",
                                 "a[i] ^= 2", "++a[i]", "a[i]--", "a[i][j] += 1"};
    for (const char* text : steps) {
        expr_tree tree;
        const std::string src(text);
        bare.ctx->compiler->build_expr(std::deque<char>(src.begin(), src.end()), tree, charset::utf8);
        compiled::line g(tree.root);
        EXPECT_TRUE(compiled::element_step_form(g, tree.root)) << text;
    }
}

}  // namespace

}  // namespace compiled_exprs_test
