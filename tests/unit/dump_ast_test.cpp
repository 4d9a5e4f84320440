// The AST dump text of every statement kind: compile a script, dump it, compare
// the lines after the header. Statements that fold at compile time dump as what
// they became; the marker statements stop the dump with their error.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "statement/control/block.h"
#include "statement/control/switch.h"
#include "statement/control/try.h"
#include "statement/expression.h"
#include "statement/statement.h"
#include "type_ext/create_context.h"

namespace dump_ast_test {

namespace {

using qx::any;

// Expression dump texts of the small trees the scripts below use.
std::string id(const std::string& name) { return "< Tree Node = < ID = \"" + name + "\" > >"; }
// The value closes without a space, "< Value = 1> >", while an ID closes with one. The tests
// compare whole texts, so this spacing must match the dump's exactly.
std::string num(const std::string& text) { return "< Tree Node = < Value = " + text + "> >"; }
// Both leaves are finished dump texts, so calls nest to build deeper trees: op("+", id("a"),
// num("1")) is the text for a + 1, and that text can itself be a leaf of an op("=", ...).
std::string op(const std::string& signal, const std::string& left, const std::string& right) {
    return "< Tree Node = < Signal = \"" + signal + "\" > Left Leaf = " + left + " Right Leaf = " + right + " >";
}
// An assignment is an ordinary operator node whose left leaf is the assigned name.
std::string set(const std::string& name, const std::string& value) { return op("=", id(name), value); }
// Holds a full line with its newline, so cases can join several of them directly. Only the plain
// form fits: a link puts ", type = link" before the closing mark, so the VarAndLink case spells
// its line out around set().
std::string var(const std::string& name, const std::string& value) {
    return "< Var: " + set(name, value) + " >\n";
}

// The version and import path are read from the current process at each call, so the tests follow
// whatever the running build reports. The standard version and the platform are fixed text here,
// so a dump that writes anything else for them fails every test that goes through body_of.
std::string header() {
    const qx::process_context& p = *qx::current_process;
    return "< Quenvar Script AST Dump >\n< BeginMetaData >\n< Version: " + p.version +
           " >\n< Standard Version: 251001 >\n< Import Path: \"" + p.import_path +
           "\" >\n< Platform: Linux >\n< EndMetaData >\n";
}

// gtest builds a new fixture object for each test, so each one starts with its own context and an
// instance without statements from another test. The helpers work in order: compile fills the
// instance, then a dump writes its statements and body_of strips the header.
class DumpAstTest : public ::testing::Test {
protected:
    std::shared_ptr<qx::context_type> ctx = qx::create_context({});

    // Runs while the fixture still holds ctx, so the collection has a live context to work on. It
    // covers only the context held at the end; a test that replaces ctx has to collect the old one
    // itself.
    void TearDown() override { qx::collect_garbage(ctx); }

    qx::instance_type& inst() { return *ctx->instance; }

    // The statements stay in the instance afterwards, which lets a test inspect or extend them
    // before it dumps. An error thrown by the compiler is not caught here and fails the test.
    void compile(const std::string& text) {
        std::istringstream in(text);
        inst().compile(in);
    }
    // The dump after the header, which every dump starts with.
    std::string body_of(const std::string& dump) {
        const std::string head = header();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a string. The run goes on after a mismatch, so the
        // next line must cope with a dump of any length.
        EXPECT_EQ(dump.substr(0, head.size()), head);
        // substr throws when its start lies past the end, so a dump shorter than the header gives
        // an empty body instead of an exception that would hide the mismatch reported above.
        return dump.size() < head.size() ? std::string() : dump.substr(head.size());
    }
    std::string dump_of(const std::string& text) {
        compile(text);
        std::ostringstream out;
        inst().dump_ast(out);
        return body_of(out.str());
    }
    // Dumps what is compiled and returns the error text; the stream keeps what came before.
    std::string failing_dump(std::ostringstream& out) {
        // Only runtime_error is turned into text; any other exception leaves the helper and fails
        // the test. The caller owns the stream, so what was written before the throw can still be
        // read after it.
        try {
            inst().dump_ast(out);
        } catch (const qx::runtime_error& e) {
            return e.what();
        }
        // Matches none of the expected errors, so a dump that runs to its end fails the
        // comparison.
        return "no error";
    }
};

struct dump_case {
    // Becomes the last part of the gtest name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    std::string script;
    std::string expected;
};

// gtest prints a parameter through this operator, so a failure names the case and does not spill
// its script and expected text.
std::ostream& operator<<(std::ostream& os, const dump_case& c) { return os << c.name; }

// Expected texts leave the header out, as dump_of strips it. The switch cases have one tag or
// none, so the order of the case table cannot matter here. In the folded cases, "if true" leaves a
// plain block, while "if false" without an else and the line "1 + 2" leave nothing at all; the
// break written after them proves that the rest of the script was still compiled. A bare return
// dumps a null value, but a function without one has no return line.
std::vector<dump_case> statement_cases() {
    // Many scripts open with "var a = 1" to give their condition a name, since a constant
    // condition such as "if true" folds away.
    const std::string a_is_1 = var("a", num("1"));
    return {
        {"EmptyProgram", "", ""},
        {"Expression", "var a = 1\na + 1\n", a_is_1 + "< Expression: " + op("+", id("a"), num("1")) + " >\n"},
        {"VarAndLink", "var a = 1\nlink b = a\n", a_is_1 + "< Var: " + set("b", id("a")) + ", type = link >\n"},
        {"Constant", "constant c = 2\n", "< Constant: " + set("c", num("2")) + " >\n"},
        {"Throw", "var e = 1\nthrow e\n", var("e", num("1")) + "< Throw: " + id("e") + " >\n"},
        {"BreakContinue", "break\ncontinue\n", "< Break >\n< Continue >\n"},
        {"Block", "block\nvar x = 1\nend\nblock\nend\n",
         "< BeginBlock >\n" + var("x", num("1")) + "< EndBlock >\n< BeginBlock >\n< EndBlock >\n"},
        {"If", "var a = 1\nif a\nvar b = 2\nend\n",
         a_is_1 + "< BeginIf: Condition = " + id("a") + " >\n" + var("b", num("2")) + "< EndIf >\n"},
        {"IfElse", "var a = 1\nif a\nvar b = 2\nelse\nvar c = 3\nend\n",
         a_is_1 + "< BeginIfElse: Condition = " + id("a") + " >\n" + var("b", num("2")) + "< Else >\n" +
             var("c", num("3")) + "< EndIfElse >\n"},
        {"IfElseEmptyParts", "var a = 1\nif a\nelse\nend\n",
         a_is_1 + "< BeginIfElse: Condition = " + id("a") + " >\n< Else >\n< EndIfElse >\n"},
        {"While", "var a = 1\nwhile a\nbreak\nend\n",
         a_is_1 + "< BeginWhile: Condition = " + id("a") + " >\n< Break >\n< EndWhile >\n"},
        {"Loop", "loop\ncontinue\nend\n", "< BeginLoop >\n< Continue >\n< EndLoop >\n"},
        {"LoopUntil", "var a = 1\nloop\nvar z = 1\nuntil a\n",
         a_is_1 + "< BeginLoop >\n" + var("z", num("1")) + "< Until: Condition = " + id("a") + " >\n< EndLoop >\n"},
        {"For", "for i = 0, i < 3, i = i + 1\nvar k = i\nend\n",
         "< BeginFor >\n< Iterator = " + set("i", num("0")) + " >\n< Condition = " + op("<", id("i"), num("3")) +
             " >\n< Increment = " + set("i", op("+", id("i"), num("1"))) + " >\n< Body >\n" + var("k", id("i")) +
             "< EndFor >\n"},
        {"ForDo", "var a = 0\nfor i = 0, i < 3, i = i + 1 do a = i\n",
         var("a", num("0")) + "< BeginFor >\n< Iterator = " + set("i", num("0")) + " >\n< Condition = " +
             op("<", id("i"), num("3")) + " >\n< Increment = " + set("i", op("+", id("i"), num("1"))) +
             " >\n< Body >\n< Expression: " + set("a", id("i")) + " >\n< EndFor >\n"},
        {"Foreach", "var xs = 1\nforeach x in xs\nvar y = x\nend\n",
         var("xs", num("1")) + "< BeginForEach >\n< IteratorID = \"x\", TargetValue = " + id("xs") +
             " >\n< Body >\n" + var("y", id("x")) + "< EndForEach >\n"},
        {"ForeachDo", "var xs = 1\nforeach x in xs do xs = x\n",
         var("xs", num("1")) + "< BeginForEach >\n< IteratorID = \"x\", TargetValue = " + id("xs") +
             " >\n< Body >\n< Expression: " + set("xs", id("x")) + " >\n< EndForEach >\n"},
        {"SwitchWithoutDefault", "var v = 2\nswitch v\ncase 1\nv = 3\nend\nend\n",
         var("v", num("2")) + "< BeginSwitch: Condition = " + id("v") + " >\n< BeginCase: Tag = \"1\" >\n" +
             "< Expression: " + set("v", num("3")) + " >\n< EndCase >\n< EndSwitch >\n"},
        {"SwitchOnlyDefault", "var v = 2\nswitch v\ndefault\nv = 3\nend\nend\n",
         var("v", num("2")) + "< BeginSwitch: Condition = " + id("v") + " >\n< BeginDefaultCase >\n" +
             "< Expression: " + set("v", num("3")) + " >\n< EndDefaultCase >\n< EndSwitch >\n"},
        {"TryCatch", "try\nvar t = 1\ncatch err\nvar u = err\nend\n",
         "< Try >\n" + var("t", num("1")) + "< Catch: ID = \"err\" >\n" + var("u", id("err")) + "< EndTry >\n"},
        {"Namespace", "namespace ns\nvar m = 1\nconstant k = 2\nend\n",
         "< BeginNamespace: ID = \"ns\" >\n" + var("m", num("1")) + "< Constant: " + set("k", num("2")) +
             " >\n< EndNamespace >\n"},
        {"FunctionWithoutParameters", "function f()\nreturn\nend\n",
         "< BeginFunction: ID = \"f\", Override = False >\n< FunctionArgs = {} >\n< Body >\n"
         "< Return: < Tree Node = < Value = null> > >\n< EndFunction >\n"},
        {"FunctionWithTwoParameters", "function g(x, y)\nreturn x\nend\n",
         "< BeginFunction: ID = \"g\", Override = False >\n< FunctionArgs = {< ID = \"x\" >< ID = \"y\" >} >\n"
         "< Body >\n< Return: " + id("x") + " >\n< EndFunction >\n"},
        {"FunctionOverride", "function h(x) override\nend\n",
         "< BeginFunction: ID = \"h\", Override = True >\n< FunctionArgs = {< ID = \"x\" >} >\n< Body >\n"
         "< EndFunction >\n"},
        {"StructWithoutParent", "struct S\nvar w = 1\nend\n",
         "< BeginStruct: ID = \"S\" >\n" + var("w", num("1")) + "< EndStruct >\n"},
        {"StructWithParent", "struct S\nend\nstruct T extends S\nfunction m()\nend\nend\n",
         "< BeginStruct: ID = \"S\" >\n< EndStruct >\n< BeginStruct: ID = \"T\", Parent = " + id("S") +
             " >\n< BeginFunction: ID = \"m\", Override = False >\n< FunctionArgs = {} >\n< Body >\n"
             "< EndFunction >\n< EndStruct >\n"},
        // No indentation: nesting shows only through the Begin and End lines.
        {"Nested", "var a = 1\nwhile a\nif a\nbreak\nelse\ncontinue\nend\nend\n",
         a_is_1 + "< BeginWhile: Condition = " + id("a") + " >\n< BeginIfElse: Condition = " + id("a") +
             " >\n< Break >\n< Else >\n< Continue >\n< EndIfElse >\n< EndWhile >\n"},
        {"FoldedIfTrue", "if true\nvar a = 1\nend\n", "< BeginBlock >\n" + a_is_1 + "< EndBlock >\n"},
        {"FoldedIfFalse", "if false\nvar a = 1\nend\nbreak\n", "< Break >\n"},
        {"FoldedIfTrueElse", "if true\nvar c = 1\nelse\nvar d = 2\nend\n",
         "< BeginBlock >\n" + var("c", num("1")) + "< EndBlock >\n"},
        {"FoldedIfFalseElse", "if false\nvar c = 1\nelse\nvar d = 2\nend\n",
         "< BeginBlock >\n" + var("d", num("2")) + "< EndBlock >\n"},
        {"FoldedConstantLine", "1 + 2\nbreak\n", "< Break >\n"},
    };
}

// Joins the fixture's helpers with gtest's parameter access; the test base class comes in through
// DumpAstTest alone.
class DumpAstTable : public DumpAstTest, public ::testing::WithParamInterface<dump_case> {};

TEST_P(DumpAstTable, DumpsAfterTheHeader) { EXPECT_EQ(dump_of(GetParam().script), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Statements, DumpAstTable, ::testing::ValuesIn(statement_cases()),
                         [](const ::testing::TestParamInfo<dump_case>& info) { return std::string(info.param.name); });

TEST_F(DumpAstTest, HeaderHasSevenLinesAndEndsWithTheStatements) {
    compile("break\n");
    std::ostringstream out;
    std::ostream& back = inst().dump_ast(out);
    // The dump must return the very stream it was given, so that calls can be chained.
    EXPECT_EQ(&back, &out);
    EXPECT_EQ(out.str(), header() + "< Break >\n");
}

// The case table's order is the hash map's; the expected text follows it.
TEST_F(DumpAstTest, SwitchWritesCasesInTableOrderThenDefault) {
    // The three tags cover a number with a body, a text with an empty body and a number with two
    // statements.
    const std::string body = dump_of(
        "var v = 2\nswitch v\ncase 1\nv = 10\nend\ncase \"two\"\nend\ncase 3\nbreak\ncontinue\nend\n"
        "default\nv = 0\nend\nend\n");
    // These are ASSERTs because the lines below index the list and cast the statement: a missing
    // statement or another type has to end the test before the static_cast.
    ASSERT_EQ(inst().statements.size(), 2u);
    ASSERT_EQ(inst().statements[1]->get_type(), qx::statement_types::switch_);
    const auto* sw = static_cast<const qx::statement_switch*>(inst().statements[1]);
    // Keyed by the tag's printed text, so the lookup does not depend on where the hash table puts
    // a tag.
    const std::map<std::string, std::string> case_bodies = {
        {"1", "< Expression: " + set("v", num("10")) + " >\n"}, {"two", ""}, {"3", "< Break >\n< Continue >\n"}};
    // Equal sizes together with the lookup in the loop show that each of the three tags is
    // present, not just that those found are known.
    ASSERT_EQ(sw->cases.size(), case_bodies.size());
    std::string expected = var("v", num("2")) + "< BeginSwitch: Condition = " + id("v") + " >\n";
    // Walks the same table that the dump walks. Nothing changes it in between, so both see one
    // order, whatever the hash gives.
    for (const auto& [tag, block] : sw->cases) {
        const std::string text = tag.to_string();
        ASSERT_TRUE(case_bodies.count(text)) << text;
        expected += "< BeginCase: Tag = \"" + text + "\" >\n" + case_bodies.at(text) + "< EndCase >\n";
    }
    // The default part is held apart from the table and is expected last.
    expected += "< BeginDefaultCase >\n< Expression: " + set("v", num("0")) + " >\n< EndDefaultCase >\n< EndSwitch >\n";
    EXPECT_EQ(body, expected);
}

TEST_F(DumpAstTest, NullCaseTagIsWrittenAsNull) {
    // Built by hand to set three things at once: a default-made any as the tag, an empty condition
    // tree, and a null pointer where the default block would be. The expected text shows "Null",
    // "< Empty Expression >" and no default lines.
    qx::statement_switch::case_table table;
    table.emplace(any(), new qx::statement_block(ctx, 2, {}));
    const auto* sw = new qx::statement_switch(ctx, 1, qx::expr_tree(), nullptr, std::move(table));
    std::ostringstream out;
    // Dumps the statement itself and not the instance, so there is no header to strip.
    sw->dump(out);
    EXPECT_EQ(out.str(),
              "< BeginSwitch: Condition = < Empty Expression > >\n< BeginCase: Tag = \"Null\" >\n< EndCase >\n"
              "< EndSwitch >\n");
}

// A script can leave case, default and catch markers at the top level or in a block.
TEST_F(DumpAstTest, MarkerStopsTheDumpAndKeepsTheTextBefore) {
    // Three scripts put a break after the marker; it must not appear in the text, which shows that
    // the dump stopped. In the last script the marker sits inside a block, so the opening line is
    // written but "< EndBlock >" is not.
    const struct {
        const char* script;
        std::string before;
        const char* error;
    } cases[] = {
        {"var a = 1\ncase 1\nend\nbreak\n", var("a", num("1")), "Runtime Error: Do not allowed standalone case statement."},
        {"var a = 1\ndefault\nend\nbreak\n", var("a", num("1")),
         "Runtime Error: Do not allowed standalone default statement."},
        {"var a = 1\ncatch e\nbreak\n", var("a", num("1")), "Runtime Error: Do not allowed standalone catch statement."},
        {"block\nbreak\ncase 1\nend\nend\n", "< BeginBlock >\n< Break >\n",
         "Runtime Error: Do not allowed standalone case statement."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The old context is collected before ctx is replaced, because TearDown will only see the
        // last one. The new context keeps the statements of the previous script out of this dump.
        qx::collect_garbage(ctx);
        ctx = qx::create_context({});
        compile(c.script);
        std::ostringstream out;
        // Must come before the next check, since this call is what fills the stream.
        EXPECT_EQ(failing_dump(out), c.error);
        EXPECT_EQ(body_of(out.str()), c.before);
    }
}

// An else line outside an if does not compile, so the marker is placed by hand.
TEST_F(DumpAstTest, ElseMarkerStopsTheDumpAndKeepsTheTextBefore) {
    compile("var a = 1\n");
    // The break added after the marker would show up as "< Break >" if the dump carried on past
    // the error.
    inst().statements.push_back(new qx::statement_else(ctx, 2));
    inst().statements.push_back(new qx::statement_break(ctx, 3));
    std::ostringstream out;
    EXPECT_EQ(failing_dump(out), "Runtime Error: Do not allowed standalone else statement.");
    EXPECT_EQ(body_of(out.str()), var("a", num("1")));
}

}  // namespace

}  // namespace dump_ast_test
