// The compiled forms for texts must leave what the tree walk leaves: a line
// name += a + b + ... whose sum holds a text constant, appended where the
// name's text is, and a condition comparing a name or element with a text
// constant. Each body runs both ways after the prelude of compiled_both_ways.h
// (values of each kind plain, linked, constant and moved), once and in a loop.
#include <gtest/gtest.h>

#include <string>

#include "support/compiled_both_ways.h"

namespace text_forms_test {

namespace {

using namespace qx_test::compiled_both_ways;

// A structure whose text form runs script code that changes s.
#define QX_NOISY                                                                                          \
    "struct noisy\n function to_string()\n  s += \"!\"\n  return \"N\"\n end\n function equal(o)\n  s += \"?\"\n" \
    "  return true\n end\nend\nvar nz = new noisy\n"
#define QX_NUL "var nul = \"a\" + char.from_ascii(0) + \"b\"\n"

const body_case append_cases[] = {
    {"onto_a_variable", "s += s + \"x\"\ns += \"é\" + \"ü\" + arr[3] + \"\"\n"},
    {"the_target_on_the_right", "s += \"x\" + s\ns += (\"(\" + s) + \")\" + s\n"},
    {"empty_texts", "s += \"\" + \"\"\nvar e = \"\"\ne += e + \"\"\ns = e + s\n"},
    {"embedded_nuls", QX_NUL "s += nul + \"|\" + nul\nflag = s.size == 11\n"},
    {"linked_target", "link ls = s\nls += \"<\" + s + \">\"\nls += ls + \"!\"\n"},
    {"linked_operand", "link ls = s\ns += ls + \"-\"\n"},
    {"constant_target", "constant cs = \"c\"\ncs += s + \"x\"\n"},
    {"constant_operands", "constant cs = \"c\"\ns += cs + \"x\" + cs\n"},
    {"moved_target", "var ms = \"m\"\nmove(ms)\nms += s + \"x\"\ns = ms\n"},
    {"moved_operand", "var ms = \"m\"\nmove(ms)\ns += ms + \"x\"\nt = ms\n"},
    {"number_target", "t += s + \"x\"\n"},
    {"numbers_in_the_sum", "s += \"n\" + i + f\ns += \"\" + 1 + 2\n"},
    {"number_first_in_the_sum", "s += i + 1 + \"x\"\n"},
    {"null_in_the_sum", "s += \"x\" + null\n"},
    {"text_form_running_script_code", QX_NOISY "s += \"<\" + nz + \">\"\nt = 1\n"},
    {"calls_in_the_sum", "function g()\n s += \"g\"\n return \"r\"\nend\ns += \"a\" + g() + s\ns += g() + \"b\"\n"},
    {"longer_than_one_step",
     "s += \"0\" + \"1\" + \"2\" + \"3\" + \"4\" + \"5\" + \"6\" + \"7\" + \"8\" + \"9\" + \"a\" + \"b\" + \"c\" + "
     "\"d\" + \"e\" + \"f\" + \"g\" + s + \"h\"\n"},
    {"undefined_target", "nope += s + \"x\"\n"},
    {"element_target", "arr[3] += s + \"x\"\n"},
    {"value_used", "t = (s += s + \"x\")\n"},
};

TEST(TextForms, AppendedSumsLeaveWhatTheTreeWalkLeaves) {
    for (const body_case& c : append_cases) compare_both_ways(c);
}

const body_case compare_cases[] = {
    {"names", "if s == \"abc\"\n t = 1\nend\nif s != \"abc\"\n t = 2\nend\nif \"abd\" == s\n t = 3\nend\n"},
    {"elements", "if arr[3] == \"t\"\n t = 1\nend\nif \"t\" != arr[3]\n u = 1\nend\nif arr[i - 4] == \"t\"\n t = 5\nend\n"},
    {"other_types",
     "if arr[0] == \"1\"\n t = 1\nend\nif i != \"7\"\n t = 2\nend\nif b == \"true\"\n t = 3\nend\n"
     "if carr == \"x\"\n t = 4\nend\nif empty == \"\"\n t = 5\nend\n"},
    {"element_past_the_end", "if arr[9] == \"x\"\n t = 1\nend\nif arr[-1] != \"x\"\n t = 2\nend\n"},
    {"element_of_a_text", "if s[0] == \"a\"\n t = 1\nend\n"},
    {"embedded_nuls", QX_NUL "if nul == \"a\"\n t = 1\nend\nif nul != \"a\"\n u = 1\nend\n"},
    {"multi_byte_and_empty",
     "s = \"é\"\nif s == \"é\"\n t = 1\nend\ns = \"\"\nif s == \"\"\n u = 1\nend\nif s != \"e\"\n flag = true\nend\n"},
    {"constant_linked_moved",
     "constant cs = \"abc\"\nlink ls = s\nvar ms = \"abc\"\nmove(ms)\n"
     "if cs == \"abc\"\n t = 1\nend\nif ls != \"abc\"\n t = 2\nend\nif ms == \"abc\"\n u = 1\nend\n"},
    {"structure_with_equal", QX_NOISY "if nz == \"abc\"\n t = 1\nend\nif nz != \"abc\"\n u = 1\nend\n"},
    {"changed_in_the_body", "if s == \"abc\"\n s = 5\nend\nif s == \"abc\"\n t = 1\nend\n"},
    {"undefined_name", "if nope == \"x\"\n t = 1\nend\n"},
    {"in_while", "var n = 0\nwhile s != \"abcxxx\"\n s += \"x\"\n n += 1\nend\nt = n\n"},
};

TEST(TextForms, TextComparisonsLeaveWhatTheTreeWalkLeaves) {
    for (const body_case& c : compare_cases) compare_both_ways(c);
}

// The tables mean what they say: the forms are taken, and their answers are
// the ones meant.
TEST(TextForms, TheTablesReachTheForms) {
    auto run = [](const char* body) { return outcome(std::string(prelude) + body, false); };
    EXPECT_NE(run("s += s + \"x\"\ns += \"é\" + \"z\"\n").find("s: qx::string abcabcxéz mark 0 level 0"),
              std::string::npos);
    EXPECT_NE(run("s += \"x\" + s\n").find("s: qx::string abcxabc "), std::string::npos);
    EXPECT_NE(run("t += s + \"x\"\n").find("Unsupported operator operations(Add)."), std::string::npos);
    EXPECT_NE(run("if arr[3] == \"t\"\n t = 1\nend\nif s != \"abc\"\n u = 1\nend\n").find("t: qx::numeric 1 "),
              std::string::npos);
    EXPECT_NE(run(QX_NUL "if nul == \"a\"\n t = 1\nend\n").find("t: qx::numeric 0 "), std::string::npos);
}

}  // namespace

}  // namespace text_forms_test
