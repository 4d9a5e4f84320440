// Fused element loops that step by more than one, and arrays grown over many
// of the library's blocks (64 handles each): long steps up and down, steps
// that reach far past either end of the array or past the integers' range,
// steps read from an element the loop writes, elements of every kind, and
// links and copies of elements taken before a growth. Each body runs compiled
// and by the tree walk, with the step hook off and on, and must leave the
// same error, values, marks and sharing.
#include <gtest/gtest.h>

#include <atomic>

#include "statement/compiled/forms.h"
#include "support/compiled_both_ways.h"

namespace element_strides_test {

namespace {

using namespace qx;
using namespace qx_test::compiled_both_ways;

// 700 falses, over eleven blocks.
#define FALSES "var g = {}\nfor k = 0, k < 700, ++k\n g[k] = false\nend\n"

const body_case strides[] = {
    {"long_steps_up",
     FALSES "for k = 0, k < 700, k += 9\n g[k] = true\nend\nfor k = 1, k < 700, k += 64\n g[k] = 2.5\nend\n"
            "for k = 2, k <= 699, k += 333\n g[k] = 7\nend\nflag = g[9]\nt = g[65]\nu = g\n"},
    {"long_steps_down",
     FALSES "for k = 699, k >= 0, k -= 37\n g[k] = 1.5\nend\nvar d = 100\nfor k = 650, k > -1, k -= d\n g[k] = true\nend\n"
            "t = g[662]\nflag = g[50]\nu = g\n"},
    {"steps_far_past_either_end",
     "var g = {false, false, false, false, false, false, false, false, false, false}\n"
     "for k = 3, k < 10, k += 1000000\n g[k] = true\nend\nfor k = 9, k >= 0, k -= 1000000000000\n g[k] = 2\nend\n"
     "u = g\nfor k = 1, k < 3000000000000, k += 1000000000000\n g[k] = true\nend\n"},
    {"steps_past_the_integers_range",
     "var g = {false, false, false, false, false}\nfor k = 1, k < 5, k += 4611686018427387904\n g[k] = true\nend\n"
     "for k = 2, k < 5, k += big\n g[k] = true\nend\nfor k = 4, k >= 0, k -= big\n g[k] = 3\nend\n"
     "var least = -big - 1\nfor k = 0, k < 5, k -= least\n g[k] = 1\nend\nfor k = 3, k >= 0, k += least\n g[k] = false\nend\n"
     "u = g\n"},
    {"fractional_steps", FALSES "for k = 0, k < 700, k += 8.5\n g[k] = true\nend\nfor k = 1, k < 700, k += f * 4\n g[k] = 1\nend\nu = g\n"},
    {"the_step_an_element_the_loop_writes",
     "var w = {}\nfor k = 0, k < 400, ++k\n w[k] = 9\nend\nlink st = w[180]\nfor k = 0, k < 400, k += st\n w[k] = 20\nend\n"
     "t = st\nu = w\n"},
    {"the_step_turned_boolean_by_the_loop",
     "var w = {}\nfor k = 0, k < 300, ++k\n w[k] = 10\nend\nlink st = w[100]\nfor k = 0, k < 300, k += st\n w[k] = true\nend\n"
     "u = w\n"},
    {"the_index_a_name_the_loop_does_not_step",
     FALSES "var at = 600\nfor k = 0, k < 700, k += 50\n g[at] = true\nend\nfor k = 0, k < 700, k += 50\n g[k] = at\nend\nu = g\n"},
    {"elements_of_every_kind",
     FALSES "for k = 0, k < 700, k += 3\n g[k] = 2.5\nend\nfor k = 1, k < 700, k += 7\n g[k] = s\nend\n"
            "for k = 2, k < 700, k += 11\n g[k] = arr\nend\nfor k = 5, k < 700, k += 13\n g[k] = z\nend\n"
            "for k = 0, k < 700, k += 10\n g[k] = true\nend\nfor k = 0, k < 700, k += 17\n g[k] = big\nend\n"
            "t = g[34]\nu = g\n"},
    {"into_constant_moved_and_linked_arrays",
     "for k = 0, k < 2, k += 9\n carr[k] = 5\nend\nfor k = 1, k >= 0, k -= 9\n marr[k] = true\nend\n"
     "link la = arr\nfor k = 0, k < 5, k += 9\n la[k] = false\nend\nu = arr\n"},
    // Growth by steps: the places between are filled with 0.
    {"growth_by_steps", "var g = {}\nfor k = 0, k < 700, k += 9\n g[k] = true\nend\nt = g.size\nu = g\n"},
    {"growth_by_steps_then_strides_over_it",
     "var g = {}\nfor k = 0, k < 1000, k += 70\n g[k] = 1.5\nend\nfor k = 0, k < 1000, k += 8\n g[k] = false\nend\n"
     "for k = 999, k >= 0, k -= 12\n g[k] = true\nend\nt = g.size\nu = g\n"},
    // Links and copies of elements taken before the array grows over many
    // more blocks: each element keeps its own record.
    {"links_and_copies_across_a_growth",
     "var g = {}\nfor k = 0, k < 100, ++k\n g[k] = false\nend\nlink first = g[0]\nlink mid = g[63]\nlink last = g[99]\n"
     "var copied = g[64]\nfor k = 100, k < 1500, ++k\n g[k] = 2\nend\nfirst = true\nmid = 4.5\n"
     "for k = 0, k < 1500, k += 9\n g[k] = true\nend\nlast = s\ncopied = 1\nflag = first\nt = mid\nb = g[64]\n"
     "f = g[99] == s\nu = g\n"},
    {"links_across_growth_by_steps",
     "var g = {false, false}\nlink one = g[1]\nfor k = 2, k < 2000, k += 130\n g[k] = true\nend\none = 8\n"
     "for k = 1, k < 2000, k += 65\n g[k] = false\nend\nflag = one\nt = g.size\nu = g\n"},
    // The sieve over more than a map's first blocks.
    {"sieve_of_two_thousand",
     "var c = {}\nfor k = 0, k <= 2000, ++k\n c[k] = false\nend\nlink l = c[1999]\n"
     "for k = 2, k <= 2000, ++k\n if !c[k]\n  t += 1\n  for j = k * k, j <= 2000, j += k\n   c[j] = true\n  end\n end\nend\n"
     "flag = l\nu = c.size\n"},
};

TEST(ElementStrides, EachBodyLeavesWhatTheTreeWalkLeaves) {
    for (const body_case& c : strides) compare_with_hook_off_and_on(c);
}

#undef FALSES

}  // namespace

}  // namespace element_strides_test
