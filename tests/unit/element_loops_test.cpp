// For loops whose body is one element store, a[r] = constant or a[r] = name,
// fused: each body runs both ways (compiled, and by the tree walk) after the
// shared prelude, once and in a loop, with the step hook off (the passes after
// the first read names through their records) and on (every pass goes the
// statement's way), and must leave the same error, values, marks and sharing.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "statement/compiled/body.h"
#include "statement/compiled/counted.h"
#include "statement/compiled/select.h"
#include "statement/expression.h"
#include "statement/statement.h"
#include "support/bare_context.h"
#include "support/compiled_both_ways.h"

namespace element_loops_test {

namespace {

using namespace qx;
using namespace qx_test::compiled_both_ways;

// The last cases depend on reading names afresh. With bound linked to w[3] and set to 7, the pass
// k = 3 stores 2 there, so the loop ends at k = 4 and not at 7. With st linked to w[1], the pass k
// = 1 turns the step from 1 into 2, so k runs 0, 1, 3, 5. With ix linked to w[0], the first store
// changes the index from 0 to 3, and the later passes write w[3]. A loop that kept its first
// bound, step or index would leave other elements changed.
const body_case fills[] = {
    {"booleans_growing", "var g = {}\nfor k = 0, k < 6, ++k\n g[k] = false\nend\nt = g.size\nflag = g[5]\nu = g\n"},
    {"numbers_growing_and_in_place",
     "var g = {}\nfor k = 0, k <= 5, ++k\n g[k] = 2.5\nend\nfor k = 0, k <= 5, ++k\n g[k] = 7\nend\nt = g[5]\nu = g\n"},
    {"over_mixed_elements", "for k = 0, k < 5, ++k\n arr[k] = true\nend\n"},
    {"numbers_over_mixed_elements", "for k = 0, k < 5, ++k\n arr[k] = -0.0\nend\n"},
    {"alternating_hits_and_misses", "var m = {true, 1, true, 2.5, true, \"x\"}\nfor k = 0, k < 6, ++k\n m[k] = false\nend\nu = m\n"},
    {"downwards", "for k = 4, k >= 0, --k\n arr[k] = false\nend\n"},
    {"down_by_a_name", "var g = {}\nvar d = 3\nfor k = 8, k > -1, k -= d\n g[k] = 1.5\nend\nt = g.size\nu = g\n"},
    {"up_by_a_constant", "var g = {}\nfor k = 1, k <= 9, k += 4\n g[k] = true\nend\nt = g.size\nu = g\n"},
    {"sieve",
     "var c = {}\nfor k = 0, k <= 60, ++k\n c[k] = false\nend\nfor k = 2, k <= 60, ++k\n if !c[k]\n  t += 1\n"
     "  for j = k * k, j <= 60, j += k\n   c[j] = true\n  end\n end\nend\nflag = c[59]\nu = c.size\nu = c\n"},
    // The array grown one element a pass over many of the library's blocks
    // (64 handles each) and past its first map of them, each element its own
    // record: what a later store or alias of one element does leaves the rest.
    {"sieve_across_blocks",
     "var c = {}\nfor k = 0, k <= 700, ++k\n c[k] = false\nend\nvar x = c[64]\nlink y = c[640]\n"
     "for k = 2, k <= 700, ++k\n if !c[k]\n  t += 1\n  for j = k * k, j <= 700, j += k\n   c[j] = true\n  end\n end\nend\n"
     "flag = x\nb = y\nc[699] = 5\nu = c.size\nu = c\n"},
    {"numbers_across_blocks",
     "var g = {}\nfor k = 0, k < 200, ++k\n g[k] = 1000000\nend\nfor k = 200, k < 400, ++k\n g[k] = 2.5\nend\n"
     "for k = 400, k < 600, ++k\n g[k] = -3\nend\n++g[100]\ng[300] += 1\nt = g[101]\nf = g[301]\nu = g\n"},
    {"index_not_the_counter", "for k = 0, k < 3, ++k\n arr[li] = false\nend\nfor k = 0, k < 3, ++k\n arr[ci] = k\nend\n"},
    {"constant_index", "for k = 0, k < 3, ++k\n arr[1] = k\nend\n"},
    {"names_of_each_kind",
     "var g = {}\nfor k = 0, k < 3, ++k\n g[k] = f\nend\nfor k = 3, k < 5, ++k\n g[k] = b\nend\n"
     "for k = 0, k < 5, ++k\n g[k] = z\nend\nfor k = 0, k < 7, ++k\n g[k] = big\nend\nt = g[6]\nu = g\n"},
    {"constant_linked_and_moved_names",
     "var g = {}\nfor k = 0, k < 3, ++k\n g[k] = ci\nend\nfor k = 0, k < 4, ++k\n g[k] = ll\nend\n"
     "for k = 0, k < 5, ++k\n g[k] = mv\nend\nflag = g[4] == mv\nu = g\n"},
    {"a_string_name", "var g = {1, 2}\nfor k = 0, k < 3, ++k\n g[k] = s\nend\nu = g\n"},
    {"the_counter_as_the_value", "var g = {}\nfor k = 0, k < 5, ++k\n g[k] = k\nend\nfor k = 0, k < 5, ++k\n g[k] = k\nend\nu = g\n"},
    {"into_a_constant_array", "for k = 0, k < 2, ++k\n carr[k] = 5\nend\n"},
    {"into_a_moved_array", "for k = 0, k < 4, ++k\n marr[k] = true\nend\n"},
    {"into_a_linked_array", "link la = arr\nfor k = 0, k < 3, ++k\n la[k] = 9\nend\nt = arr[0]\n"},
    {"into_linked_elements",
     "var bs = {false, false, false}\nlink le = bs[1]\nfor k = 0, k < 3, ++k\n bs[k] = true\nend\nflag = le\nu = bs\n"},
    {"into_a_string", "for k = 0, k < 2, ++k\n s[k] = true\nend\n"},
    {"into_a_number", "for k = 0, k < 2, ++k\n t[k] = 1\nend\n"},
    {"negative_indexes", "for k = -3, k < 2, ++k\n arr[k] = false\nend\n"},
    {"float_indexes", "for k = 0, k < 3, k += 0.5\n arr[k] = 1\nend\n"},
    {"float_bounds", "for k = 0, k < f, ++k\n arr[k] = 0\nend\nfor k = 0, k <= nan, ++k\n arr[k] = 1\nend\n"},
    {"far_past_the_end", "for k = 100000000, k < 100000002, ++k\n empty[k] = true\nend\n"},
    {"a_step_that_is_not_a_number", "for k = 0, k < 3, k += s\n arr[k] = 1\nend\n"},
    {"a_step_of_a_boolean", "for k = 0, k < 3, k += b\n arr[k] = 1\nend\n"},
    {"a_bound_that_is_not_a_number", "for k = 0, k < s, ++k\n arr[k] = 1\nend\n"},
    // Names whose records are elements the loop writes: each pass reads them again.
    {"the_bound_linked_to_an_element",
     "var w = {1, 1, 1, 1, 1, 1, 1, 1}\nlink bound = w[3]\nbound = 7\nfor k = 0, k < bound, ++k\n w[k] = 2\nend\n"
     "t = bound\nu = w\n"},
    {"the_bound_turned_boolean", "var w = {1, 1, 1, 5}\nlink bound = w[3]\nfor k = 0, k < bound, ++k\n w[k] = true\nend\nu = w\n"},
    {"the_index_linked_to_an_element",
     "var w = {0, 0, 0, 0, 0}\nlink ix = w[0]\nfor k = 0, k < 3, ++k\n w[ix] = 3\nend\nt = ix\nu = w\n"},
    {"the_step_linked_to_an_element",
     "var w = {1, 1, 1, 1, 1, 1, 1}\nlink st = w[1]\nfor k = 0, k < 7, k += st\n w[k] = 2\nend\nt = st\nu = w\n"},
    {"the_value_linked_to_an_element",
     "var w = {5, 0, 0, 0}\nlink v = w[0]\nfor k = 0, k < 4, ++k\n w[k] = v\nend\nt = v\nu = w\n"},
    {"the_counter_shared_with_a_constant", "var g = {}\nfor k = 1, k < 4, ++k\n g[k] = li\nend\nli = 9\nt = g[1]\nu = g\n"},
    {"in_a_function",
     "function fill(a, n)\n for k = 0, k < n, ++k\n  a[k] = true\n end\n return a.size\nend\nt = fill(empty, 4)\n"
     "u = fill(arr, 2)\nvar r = fill(carr, 1)\n"},
    {"many_misses", "var g = {}\nfor k = 0, k < 100, ++k\n g[k] = s\nend\nfor k = 0, k < 100, ++k\n g[k] = s\nend\nu = g\n"},
};

// Some numbers behind the table: in down_by_a_name k takes 8, 5 and 2, so the first store lands
// far past the end of an empty array. The sieve to 60 adds 17 to t, one for each prime, and c[59]
// stays false. In sieve_across_blocks 64 and 640 are not prime, so both elements are overwritten
// after x and y were taken from them. In numbers_across_blocks g[100] and g[300] are changed and
// their neighbours are read, which would show a record shared between two elements.
TEST(ElementLoops, EachBodyLeavesWhatTheTreeWalkLeaves) {
    // Each body ends by copying what it built into prelude names such as t, u or flag, so that the
    // result lands in names the prelude already defines. A new case should do the same.
    for (const body_case& c : fills) compare_with_hook_off_and_on(c);
}

// For loops whose body is one if on an element, a[r] or !a[r]: the body runs
// any code, which may change every name and the array the loop reads.
const body_case tests_of_elements[] = {
    {"negated_and_not", "var c = {false, true, false, true, false}\nfor k = 0, k < 5, ++k\n if !c[k]\n  t += k\n end\nend\n"
                        "for k = 4, k >= 0, --k\n if c[k]\n  u += k\n  t *= 2\n end\nend\n"},
    {"index_not_the_counter", "var c = {false, true}\nfor k = 0, k < 4, ++k\n if c[li]\n  t += 1\n end\nend\n"
                              "for k = 0, k < 4, k += 2\n if !c[0]\n  t += 10\n end\nend\n"},
    {"elements_of_other_types", "var c = {false, 1, true}\nfor k = 0, k < 3, ++k\n if !c[k]\n  t += 1\n end\nend\n"},
    {"a_number_after_passes_that_skip", "var c = {true, true, 1}\nfor k = 0, k < 3, ++k\n if !c[k]\n  t += 1\n end\nend\n"},
    {"a_text_after_passes_that_skip", "var c = {false, false, \"x\"}\nfor k = 0, k < 3, ++k\n if c[k]\n  t += 1\n end\nend\n"},
    {"out_of_range", "var c = {false, false}\nfor k = 0, k < 4, ++k\n if !c[k]\n  t += 1\n end\nend\n"},
    {"negative_and_float_indexes",
     "var c = {false, true}\nfor k = -2, k < 2, ++k\n if !c[k]\n  t += 1\n end\nend\nfor k = 0, k < 2, k += 0.5\n if c[k]\n  u += 1\n end\nend\n"},
    {"the_array_replaced", "var c = {false, false, false, false}\nfor k = 0, k < 4, ++k\n if !c[k]\n  t += 1\n  c = {false, true, true, true}\n end\nend\nu = c\n"},
    {"the_array_shrunk_and_grown",
     "var c = {false, true, true, false, false}\nfor k = 0, k < 5, ++k\n if !c[k]\n  c.pop_back()\n end\nend\nu = c\n"
     "var d = {false}\nfor k = 0, k < 6, ++k\n if !d[k]\n  d[k + 1] = k % 2 == 1\n end\nend\nu = d\n"},
    {"elements_changed_by_the_body",
     "var c = {false, false, false, false, false, false}\nfor k = 0, k < 6, ++k\n if !c[k]\n  t += 1\n  c[k + 1] = true\n end\nend\nu = c\n"},
    {"the_bound_rebound", "var c = {false, true, true, true, true, true}\nvar m = 6\nfor k = 0, k < m, ++k\n if !c[k]\n  m = 3\n  c[2] = false\n end\nend\nt = m\nu = c\n"},
    {"the_bound_rebound_late", "var c = {true, true, false, true, true, true}\nvar m = 6\nfor k = 0, k < m, ++k\n if !c[k]\n  m = 4\n  c[3] = false\n  c[4] = false\n end\nend\nt = m\nu = c\n"},
    {"the_counter_and_step_changed",
     "var c = {true, false, true, true, true, true, true, true}\nvar st = 1\nfor k = 0, k < 8, k += st\n if !c[k]\n  st = 3\n  c[4] = false\n end\nend\nt = st\n"
     "for k = 0, k < 8, ++k\n if !c[k]\n  k = 6\n  u += 1\n end\nend\n"},
    {"break_continue_and_return",
     "var c = {true, true, false, true, false}\nfor k = 0, k < 5, ++k\n if !c[k]\n  t = k\n  break\n end\nend\n"
     "for k = 0, k < 5, ++k\n if !c[k]\n  u += 1\n  continue\n end\nend\n"
     "function first_false(a)\n for k = 0, k < a.size, ++k\n  if !a[k]\n   return k\n  end\n end\n return -1\nend\n"
     "t = first_false(c)\n"},
    {"a_body_of_one_line_and_scoped",
     "var c = {false, true, false}\nfor k = 0, k < 3, ++k\n if !c[k]\n  t += 1\n end\nend\n"
     "for k = 0, k < 3, ++k\n if !c[k]\n  var w = k * 2\n  u += w\n end\nend\n"},
    {"an_error_in_the_body", "var c = {true, false}\nfor k = 0, k < 2, ++k\n if !c[k]\n  t = s - 1\n end\nend\n"},
    {"a_step_that_is_not_a_number", "var c = {true, true}\nfor k = 0, k < 2, k += s\n if !c[k]\n  t = 1\n end\nend\n"},
    {"the_sieve", "var c = {}\nfor k = 0, k <= 50, ++k\n c[k] = false\nend\nfor k = 2, k <= 50, ++k\n if !c[k]\n  t += 1\n"
                  "  for j = k * k, j <= 50, j += k\n   c[j] = true\n  end\n end\nend\nu = c\n"},
};

// The body may change whatever the loop reads. In the_array_replaced the first pass swaps in an
// array whose other elements are true, so t rises once and not four times. In
// elements_changed_by_the_body each hit sets the next element, so only k = 0, 2 and 4 count. In
// the_counter_and_step_changed the second loop hits at k = 1 and jumps to 6; a loop with a private
// counter would go on to the false c[4] and add to u twice.
TEST(ElementLoops, EachTestOfAnElementLeavesWhatTheTreeWalkLeaves) {
    // The cases with a number or text after passes that skip put the odd element last, behind two
    // booleans for which the body does not run. A loop that checked only the first element's type,
    // or checked types only when the body runs, would treat the last one wrongly.
    for (const body_case& c : tests_of_elements) compare_with_hook_off_and_on(c);
}

// name = a[r], r a name or number constant: two numbers take the in-place
// step; any other pair, mark or index goes the general way.
const body_case element_reads[] = {
    {"numbers_of_each_kind", "t = arr[0]\nu = arr[1]\nu = arr[4]\nt = arr[li]\nu = arr[ci - 3]\nvar k = 4\nu = arr[k]\n"},
    {"shared_and_private_holders",
     "var w = {1, 5000, 2.5, -0.0, 9223372036854775807}\nt = 3000\nt = w[0]\nt += 1\nt = w[1]\nt += 1\n"
     "u = w[2]\nu *= 2\nt = w[4]\nt = w[0]\nflag = w[0] == 1 && w[1] == 5000\n"},
    {"into_other_types", "flag = arr[0]\nt = arr[2]\nt = arr[3]\nu = arr[li]\ns = arr[0]\nvar w = {5000}\nflag = w[0]\n"},
    {"into_constant_linked_and_moved_names", "ll = arr[0]\nt = li\nmv = arr[1]\n"},
    {"into_a_constant", "ci = arr[0]\n"},
    {"from_linked_and_constant_elements",
     "link le = arr[0]\nt = arr[0]\nle = 12\nt = arr[0]\nu = carr[1]\nt = marr[0]\nvar k = 1\nt = carr[k]\n"},
    {"at_bad_indexes", "t = arr[5]\n"},
    {"at_negative_indexes", "t = arr[-1]\nvar k = -2\nu = arr[k]\n"},
    {"at_float_and_text_indexes", "t = arr[0.0]\nvar k = 1.0\nu = arr[k]\nt = arr[s]\n"},
    {"from_other_containers", "t = s[0]\n"},
    {"in_a_loop", "var w = {3, 4.5, 6}\nfor k = 0, k < 3, ++k\n u = w[k]\n t = w[1]\nend\n"},
};

// Reading an element must not tie the name to the element's record. In shared_and_private_holders
// t takes w[0] and is stepped to 2, then takes w[1] and is stepped to 5001; the closing test that
// w[0] is still 1 and w[1] still 5000 catches a step that reached the array. The bad index, wrong
// type and constant target cases have to end in the same error both ways, with the same values
// left behind.
TEST(ElementReads, EachBodyLeavesWhatTheTreeWalkLeaves) {
    // Unlike the loop tables, these bodies are compared without switching the step hook, since the
    // read is a plain line and not the loop's own step.
    for (const body_case& c : element_reads) compare_both_ways(c);
}

// The table only tests the fused loops if they are made: these shapes must
// give one, others none.
TEST(ElementLoops, TheShapesFuse) {
    // Serves only to build trees and a body; no loop is run. The names in the shapes, such as n, m
    // and x, therefore need no definitions.
    qx_test::bare_context bare;
    struct shape {
        const char* cond;
        const char* step;
        const char* store;
        // Whether the three parts together must be chosen as an element store.
        bool fused;
    };
    // The rows that fuse vary one part at a time: the four order comparisons, steps by one or by a
    // name or constant in both directions, an index that is the counter, another name or a
    // constant, and a value that is a constant or a name. Each row that must not fuse breaks a
    // single part: "!=" as the comparison, "*=" as the step, a text constant as the value, a
    // computed index, or "+=" as the store.
    const shape shapes[] = {
        {"k < n", "++k", "a[k] = true", true},   {"k <= n", "k += i", "a[k] = false", true},
        {"k >= 0", "--k", "a[k] = 1.5", true},   {"k > m", "k -= 2", "a[i] = x", true},
        {"k < 9", "k++", "a[0] = k", true},      {"k != n", "++k", "a[k] = true", false},
        {"k < n", "k *= 2", "a[k] = true", false}, {"k < n", "++k", "a[k] = \"x\"", false},
        {"k < n", "++k", "a[k + 1] = true", false}, {"k < n", "++k", "a[k] += 1", false},
    };
    for (const shape& s : shapes) {
        // Parses one expression with the context's own compiler, which takes its source as a deque
        // of characters. The tree is held by pointer, so it stays at one address when it is handed
        // back to the caller.
        auto tree_of = [&](const char* text) {
            auto t = std::make_unique<expr_tree>();
            const std::string src(text);
            bare.ctx->compiler->build_expr(std::deque<char>(src.begin(), src.end()), *t, charset::utf8);
            return t;
        };
        // The three trees are declared before the test, line and statement built from them, and so
        // are destroyed after them.
        const auto cond = tree_of(s.cond);
        const auto step = tree_of(s.step);
        const auto store = tree_of(s.store);
        compiled::test t(cond->root);
        compiled::line l(step->root);
        statement_expression stmt(bare.ctx, 1, *store);
        // The list holds a bare pointer to the local statement, so the statement has to stay alive
        // for as long as the list and the body are used.
        statement_list list{&stmt};
        compiled::body b(list, bare.ctx.get());
        // Any answer other than element_store counts as not fused, so a false row says only that
        // this shape was not picked, not which one was. If a change to the selection turns a true
        // row false, the tables above would still pass, but they would no longer exercise the
        // fused loop; this check is what reveals it.
        EXPECT_EQ(compiled::select_loop(t, &l, b) == compiled::counted::shape::element_store, s.fused)
            << s.cond << ", " << s.step << ", " << s.store;
    }
}

}  // namespace

}  // namespace element_loops_test
