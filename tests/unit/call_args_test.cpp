// The arguments of script calls, plain f(...) and through a member o.m(...),
// evaluated at their sites (names by slot, constants as their records, sums
// and differences of numbers without the evaluator): every body runs that way
// and the general way (the tree walk with member layouts off, where each site
// builds an argument vector), once and in a loop, and must leave the same
// error, values, marks, protection and sharing.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "runtime/layout.h"
#include "support/compiled_both_ways.h"

namespace call_args_test {

namespace {

using namespace qx;
using qx_test::compiled_both_ways::body_case;
using qx_test::compiled_both_ways::outcome;
using qx_test::compiled_both_ways::prelude;
using qx_test::compiled_both_ways::reference_outcome;

// A function and a member function of each arity, and ones that write through
// their parameters; `o` holds the instance.
#define QX_FUNCTIONS                                                                                                \
    "function a0()\n return 0\nend\nfunction a1(a)\n return a\nend\nfunction a2(a, b)\n return {a, b}\nend\n"      \
    "function a3(a, b, c)\n return {a, b, c}\nend\nfunction a4(a, b, c, d)\n return {a, b, c, d}\nend\n"          \
    "function a5(a, b, c, d, e)\n return {a, b, c, d, e}\nend\n"                                                   \
    "function a6(a, b, c, d, e, g)\n return {a, b, c, d, e, g}\nend\n"                                             \
    "function a7(a, b, c, d, e, g, h)\n return {a, b, c, d, e, g, h}\nend\n"                                       \
    "function set_to(p, v)\n p = v\n return p\nend\nfunction grow(a, v)\n a.push_back(v)\n return a\nend\n"        \
    "function note(v)\n empty.push_back(v)\n return v\nend\n"                                                      \
    "function boom(v)\n throw runtime.exception(\"boom \" + to_string(v))\nend\n"                                  \
    "struct box\n var k = 0\n function m0()\n  return k\n end\n function m1(a)\n  return a\n end\n"                  \
    " function m2(a, b)\n  return {a, b}\n end\n function m3(a, b, c)\n  return {a, b, c}\n end\n"                 \
    " function m5(a, b, c, d, e)\n  return {a, b, c, d, e}\n end\n"                                                \
    " function m6(a, b, c, d, e, g)\n  return {a, b, c, d, e, g}\n end\n"                                          \
    " function set_to(p, v)\n  p = v\n  return p\n end\n function grow(a, v)\n  a.push_back(v)\n  return a\n end\n" \
    "end\nvar o = new box\n"

const body_case plain[] = {
    // Each arity, past what a site holds in place too.
    {"arities",
     QX_FUNCTIONS "arr = {a0(), a1(i), a2(f, s), a3(b, ci, cf), a4(li, ll, mv, carr), a5(1, \"x\", z, nan, big), "
                  "a6(i, f, s, b, ci, li), a7(i, f, s, b, ci, li, mv)}\n"},
    // A parameter shares a variable's record, of each kind and mark.
    {"names_of_each_kind",
     QX_FUNCTIONS "set_to(i, 8)\nset_to(f, 0.5)\nset_to(z, 1)\nset_to(nan, 2)\nset_to(big, 3)\nset_to(b, false)\n"
                  "set_to(s, \"x\")\nset_to(li, 6)\nset_to(ll, 9)\nset_to(mv, 7)\nset_to(arr, 1)\nset_to(marr, 2)\n"},
    {"constants_of_each_kind",
     QX_FUNCTIONS "set_to(ci, 5)\nset_to(cf, 5)\nset_to(carr, 5)\nt = set_to(3, 4)\ns = set_to(\"lit\", \"y\")\n"
                  "u = set_to(2.5, 1)\nflag = set_to(true, false)\narr = {a3(3, 3, 2.5), a1(\"lit\"), a1(3)}\n"},
    // Temporaries of the shapes read in place, on numbers of each kind and on
    // other types, which take the general path with its errors.
    {"sums_and_differences",
     QX_FUNCTIONS "arr = {a6(i + 1, i - 1, f * 2, i % 3, 1 - i, ci * ci), a4(i + f, f - i, big + 1, z * -1), "
                  "a3(nan - 1, i % 0, f % 2), set_to(i + 1, 5), set_to(f * 2, 1), a3(li + ll, mv - 1, ci % 3), "
                  "a1(t + 1), a1(t - 1), a7(i + 1, i - 1, f * 2, i % 3, 1 - i, ci * ci, 0)}\n"},
    {"shapes_on_other_types",
     QX_FUNCTIONS "s = a1(s + \"y\")\nt = a1(b + 1)\n"},
    {"shapes_on_an_array", QX_FUNCTIONS "arr = a1(arr - 1)\n"},
    {"shapes_on_an_unbound_name", QX_FUNCTIONS "t = a1(i + nowhere)\n"},
    {"shapes_on_an_unbound_left_name", QX_FUNCTIONS "t = a1(nowhere - 1)\n"},
    {"other_shapes",
     QX_FUNCTIONS "arr = {a6(-i, i / 2, i ^ 2, i < f, arr[0], s.size), a3((i), {i}, a1(i)), a2(i == 7, !b)}\n"},
    // What the callee does to its parameters reaches the caller's variables.
    {"callee_assigns_and_pushes",
     QX_FUNCTIONS "set_to(t, i)\ngrow(arr, i)\ngrow(empty, s)\ngrow(marr, f)\narr = a2(grow(arr, 1), arr)\n"
                  "function twice(p, q)\n p += 1\n q += 1\n return p\nend\nt = twice(t, t)\nu = twice(i, li)\n"},
    {"callee_pushes_into_a_constant", QX_FUNCTIONS "grow(carr, 1)\n"},
    // Order of evaluation and of side effects across arguments, and errors in
    // an argument after some ran.
    {"order_of_effects",
     QX_FUNCTIONS "arr = a5(note(1), note(i), t = 3, note(t + 1), i += 1)\narr = a3(i, i += 1, i)\n"
                  "arr = a4(t, set_to(t, 9), t, t - 1)\n"},
    {"error_in_the_third_argument", QX_FUNCTIONS "arr = a4(note(1), note(2), boom(3), note(4))\n"},
    {"error_caught_in_the_third_argument",
     QX_FUNCTIONS "try\n arr = a4(note(1), note(2), boom(3), note(4))\ncatch e\n s = e.what\nend\n"},
    {"wrong_count_after_the_arguments", QX_FUNCTIONS "t = a2(note(1), note(2), note(3))\n"},
    {"rebound_while_passed",
     QX_FUNCTIONS "function rebind()\n i = \"text\"\n return 1\nend\narr = a3(i, rebind(), i)\nt = a1(rebind() + t)\n"},
};

const body_case member[] = {
    {"arities",
     QX_FUNCTIONS "arr = {o.m0(), o.m1(i), o.m2(f, s), o.m3(b, ci, cf), o.m5(1, \"x\", z, nan, big), "
                  "o.m6(i, f, s, b, ci, li)}\n"},
    {"past_what_a_site_holds", QX_FUNCTIONS "arr = o.m6(i, f, s, b, ci, li, mv)\n"},
    {"names_and_constants",
     QX_FUNCTIONS "o.set_to(i, 8)\no.set_to(f, 0.5)\no.set_to(s, \"x\")\no.set_to(li, 6)\no.set_to(mv, 7)\n"
                  "o.set_to(marr, 2)\no.set_to(ci, 5)\nt = o.set_to(3, 4)\ns = o.set_to(\"lit\", \"y\")\n"},
    {"sums_and_differences",
     QX_FUNCTIONS "arr = {o.m5(i + 1, i - 1, f * 2, i % 3, 1 - i), o.m3(ci * ci, big + 1, z * -1), "
                  "o.m3(s + \"y\", nan - 1, i % 0), o.m6(i + 1, i - 1, f * 2, i % 3, 1 - i, ci), "
                  "o.set_to(i + 1, 5), o.m2(o.k + 1, o.k - 1)}\n"},
    {"callee_assigns_and_pushes",
     QX_FUNCTIONS "o.set_to(t, i)\no.grow(arr, i)\no.grow(marr, f)\narr = o.m2(o.grow(arr, 1), arr)\no.grow(carr, 1)\n"},
    {"order_of_effects",
     QX_FUNCTIONS "arr = o.m5(note(1), note(i), t = 3, note(t + 1), i += 1)\narr = o.m3(i, i += 1, i)\n"},
    {"error_in_the_third_argument", QX_FUNCTIONS "arr = o.m5(note(1), note(2), boom(3), note(4), 5)\n"},
    {"wrong_count", QX_FUNCTIONS "arr = o.m2(note(1), note(2), note(3))\n"},
    // The receiver's method replaced after its site ran: an instance of
    // another struct whose member of that name is a lambda or a native.
    {"method_replaced_later",
     QX_FUNCTIONS "struct other\n var k = 0\n var m0 = null\n var m1 = [](a) -> a * 10\nend\n"
                  "var w = new other\nfunction call_m(x, v)\n return x.m1(v + 1)\nend\n"
                  "t = call_m(o, i) + call_m(w, i)\nw.m1 = to_string\ns = call_m(w, t)\nw.m1 = [](a) -> a - 1\n"
                  "u = call_m(w, f) + call_m(o, f)\n"},
    {"receiver_rebound_by_an_argument",
     QX_FUNCTIONS "function swap_o()\n o = new box\n o.k = 5\n return 1\nend\nt = o.m2(swap_o(), o.k)[1] + o.m0()\n"},
    // Sites of one and of two arguments, each argument of each kind, and ones
    // that run script code before or after an argument read in place.
    {"one_and_two_of_each_kind",
     QX_FUNCTIONS "arr = {o.m1(mv), o.m1(li), o.m1(ll), o.m1(ci), o.m1(carr), o.m1(marr), o.m1(i * 2), o.m1(f - i)}\n"
                  "arr = {o.m2(i, f), o.m2(ci, li), o.m2(mv, s), o.m2(i + 1, ci * 2), o.m2(3, \"x\"), o.m2(b, carr)}\n"
                  "arr = {o.m1(a1(i)), o.m2(a1(i), i), o.m2(i, a1(f)), o.m2(note(1), o.m1(i))}\n"},
    // The body changes the instance's members, returns it, takes packed
    // arguments, lets go of the receiver's variable or raises an error.
    {"bodies_that_change_this",
     QX_FUNCTIONS "struct tally\n var k = 0\n function add(a)\n  k += a\n  return k\n end\n"
                  " function add3(a, b, c)\n  k = k + a * b - c\n  return this\n end\n"
                  " function all(...xs)\n  k += xs.size\n  return xs\n end\nend\nvar y = new tally\n"
                  "arr = {y.add(i), y.add(f), y.add3(i, 2, 1).k, y.all(i, s), y.all(), y.add(y.k)}\nt = y.k\n"},
    // An argument that links the receiver's name to another record, first or
    // second, leaves the call on the instance read before it, which only the
    // call holds then.
    {"receiver_rebound_then_read_by_the_body",
     QX_FUNCTIONS "struct kb\n var k = 0\n function with1(a)\n  return k + a\n end\n"
                  " function with2(a, b)\n  return k * 10 + a + b\n end\nend\nvar w = new kb\n"
                  "function swap_w(v)\n var n = new kb\n n.k = v\n w := n\n return 1\nend\nw.k = 2\n"
                  "arr = {w.with1(swap_w(7)), w.k, w.with2(swap_w(8), i), w.k, w.with2(i, swap_w(9)), w.k}\n"},
    // The body links the receiver's name to another record, which lets the
    // instance go but for the call's own hold, then reads its member.
    {"body_links_the_receiver_away",
     QX_FUNCTIONS "struct sl\n var k = 1\n function away()\n  y5 := new sl\n  return k\n end\n"
                  " function away1(v)\n  y5 := new sl\n  k += v\n  return k\n end\nend\nvar y5 = new sl\n"
                  "y5.k = 4\nt = y5.away() + y5.k\ny5.k = 6\nu = y5.away1(i) + y5.k\n"},
    {"body_lets_the_receiver_go",
     QX_FUNCTIONS "struct sw\n var k = 1\n function swap(v)\n  y2 = new sw\n  y2.k = v\n  return k + v\n end\nend\n"
                  "var y2 = new sw\nt = y2.swap(i) + y2.swap(2) + y2.k\n"},
    {"error_in_the_body",
     QX_FUNCTIONS "struct bad\n var k = 0\n function add(a, b)\n  k += a\n  k += b\n  return k\n end\nend\n"
                  "var y3 = new bad\nt = y3.add(i, 1) + y3.add(1, s)\n"},
};

void compare(const body_case& c) {
    const std::string once = std::string(prelude) + c.body;
    const std::string looped = std::string(prelude) + "for q = 0, q < 3, ++q\n" + c.body + "end\n";
    EXPECT_EQ(outcome(once, false), reference_outcome(once)) << c.name << " (once)";
    EXPECT_EQ(outcome(looped, false), reference_outcome(looped)) << c.name << " (in a loop)";
}

TEST(CallArguments, PlainSitesLeaveWhatTheGeneralCallLeaves) {
    for (const body_case& c : plain) {
        SCOPED_TRACE(c.name);
        compare(c);
    }
}

TEST(CallArguments, MemberSitesLeaveWhatTheGeneralCallLeaves) {
    for (const body_case& c : member) {
        SCOPED_TRACE(c.name);
        compare(c);
    }
}

// The tables above mean what they say: the calls ran, and the errors are the
// ones meant.
TEST(CallArguments, TheTablesReachTheCallsAndTheErrors) {
    auto first_line = [](const body_case& c) {
        const std::string o = outcome(std::string(prelude) + c.body, false);
        return o.substr(0, o.find('\n'));
    };
    auto line_of = [](const body_case& c, const char* name) {
        const std::string o = outcome(std::string(prelude) + c.body, false);
        const std::size_t at = o.find(std::string("\n") + name + ": ");
        return at == std::string::npos ? std::string() : o.substr(at + 1, o.find('\n', at + 1) - at - 1);
    };
    auto starts = [](const std::string& text, const char* head) { return text.rfind(head, 0) == 0; };
    auto find = [](const body_case* first, const body_case* last, const std::string& name) {
        for (; first != last; ++first)
            if (name == first->name) return *first;
        ADD_FAILURE() << name;
        return *first;
    };
    const body_case p_err = find(std::begin(plain), std::end(plain), "error_in_the_third_argument");
    EXPECT_NE(first_line(p_err).find("boom 3"), std::string::npos) << first_line(p_err);
    EXPECT_TRUE(starts(line_of(p_err, "empty"), "empty: qx::array {1, 2} ")) << line_of(p_err, "empty");
    const body_case m_err = find(std::begin(member), std::end(member), "error_in_the_third_argument");
    EXPECT_NE(first_line(m_err).find("boom 3"), std::string::npos) << first_line(m_err);
    const body_case count = find(std::begin(plain), std::end(plain), "wrong_count_after_the_arguments");
    EXPECT_NE(first_line(count).find("Wrong size of arguments. Expected 2, provided 3"), std::string::npos);
    EXPECT_TRUE(starts(line_of(count, "empty"), "empty: qx::array {1, 2, 3} ")) << line_of(count, "empty");
    const body_case names = find(std::begin(plain), std::end(plain), "names_of_each_kind");
    EXPECT_EQ(first_line(names), "ran");
    EXPECT_EQ(line_of(names, "i"), "i: qx::numeric 8 mark 0 level 0");
    // Passed, a moved variable is no longer marked as a temporary.
    EXPECT_EQ(line_of(names, "mv"), "mv: qx::numeric 7 mark 0 level 0");
    const body_case sums = find(std::begin(plain), std::end(plain), "sums_and_differences");
    EXPECT_EQ(first_line(sums), "ran");
    const body_case replaced = find(std::begin(member), std::end(member), "method_replaced_later");
    EXPECT_EQ(first_line(replaced), "ran");
    for (const char* name : {"one_and_two_of_each_kind", "bodies_that_change_this", "body_lets_the_receiver_go"})
        EXPECT_EQ(first_line(find(std::begin(member), std::end(member), name)), "ran") << name;
    const body_case tally = find(std::begin(member), std::end(member), "bodies_that_change_this");
    EXPECT_TRUE(starts(line_of(tally, "arr"), "arr: qx::array {7, 9.5, 22.5, {7, abc}, {}, 49} ")) << line_of(tally, "arr");
    const body_case gone = find(std::begin(member), std::end(member), "body_lets_the_receiver_go");
    EXPECT_EQ(line_of(gone, "t"), "t: qx::numeric 19 mark 0 level 0");
    // The error is the body's second line, where the text is added.
    const body_case body_err = find(std::begin(member), std::end(member), "error_in_the_body");
    EXPECT_TRUE(starts(first_line(body_err), "File \"<Unknown>\", line 95: Runtime Error: Unsupported operator"))
        << first_line(body_err);
}

}  // namespace

}  // namespace call_args_test
