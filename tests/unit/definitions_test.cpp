// var, link and constant definitions with structured bindings, through whole
// texts compiled into a fresh context.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/eval.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "statement/statement.h"

namespace definitions_test {

namespace {

using qx::any;

// Compiles short program texts into a context, runs them and compares the resulting value or error
// message as text. The helpers all work on the one ctx: compile leaves statements in the instance,
// interpret runs them, and eval then looks names up in that context, so a name bound by var or
// link can be read only after the run. The table tests of whole texts take a new context for each
// row, so that names of one row cannot clash with the next. The tree test skips statements and
// calls the checks of the compiler and the instance directly.
class DefinitionsTest : public ::testing::Test {
protected:
    std::shared_ptr<qx::context_type> ctx = qx::create_context({});

    // Works on whatever ctx holds at the end, which after a table test is the context of its last
    // row; the rows collect the earlier ones themselves.
    void TearDown() override { qx::collect_garbage(ctx); }

    qx::instance_type& inst() { return *ctx->instance; }

    // Runs nothing: a test can look at the state between the compile and interpret().
    void compile(const std::string& text) {
        std::istringstream in(text);
        inst().compile(in);
    }
    // The text of a run's outcome: the value of expr, or the error.
    std::string outcome(const std::string& text, const std::string& expr) {
        // One try spans all three stages, so the text alone does not tell whether compiling,
        // running or evaluating failed.
        try {
            compile(text);
            inst().interpret();
            return qx::eval(ctx, expr).to_string();
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    // Unlike outcome, lets an exception through, which tests that expect a throw rely on when they
    // call eval directly.
    any value(const std::string& expr) { return qx::eval(ctx, expr); }
};

TEST_F(DefinitionsTest, Bindings) {
    // The pairs of rows differ in one word: after a = 5, a link to a reads 5 while a var made from
    // it still reads {1}. In the row with s, p keeps "x" after s changes, so a binding from an
    // array literal does not follow the variable.
    const struct {
        const char* text;
        const char* expr;
        const char* expected;
    } rows[] = {
        {"var a = 1, b = a + 1", "b", "2"},
        {"var (x, (y, z)) = {1, {2, 3}}", "{x, y, z}", "{1, 2, 3}"},
        {"var a = {1}\nlink b = a\na = 5", "b", "5"},
        {"var a = {1}\nvar b = a\na = 5", "b", "{1}"},
        {"var a = 1\nlink b = a\nb = 7", "a", "7"},
        {"var s = \"x\"\nvar (p, q) = {s, 2}\ns = \"y\"", "p", "x"},
        {"constant c = 3", "c", "3"},
        {"constant (m, n) = {4, 5}", "m + n", "9"},
        {"var r = range(2)", "r", "qx::range => {0, 1}"},
    };
    for (const auto& r : rows) {
        // Must come before the assignment, while ctx still refers to the old context. It matters
        // for the fixture's own context in the first row; later ones were collected at the end of
        // their row.
        qx::collect_garbage(ctx);
        ctx = qx::create_context({});
        EXPECT_EQ(outcome(r.text, r.expr), r.expected) << r.text;
        qx::collect_garbage(ctx);
    }
}

TEST_F(DefinitionsTest, Errors) {
    const std::pair<const char*, const char*> rows[] = {
        {"var (a, b) = {1, 2, 3}",
         "File \"<Unknown>\", line 1: Runtime Error: Unmatched structured binding while variable definition.\n"
         ">\tvar (a, b) = {1, 2, 3}\n"},
        {"var (a, b) = 1",
         "File \"<Unknown>\", line 1: Runtime Error: Only support structured binding with array while variable "
         "definition.\n>\tvar (a, b) = 1\n"},
        {"var (a, (b, c)) = {1, 2}",
         "File \"<Unknown>\", line 1: Runtime Error: Only support structured binding with array while variable "
         "definition.\n>\tvar (a, (b, c)) = {1, 2}\n"},
        {"var a = 1\nvar a = 2",
         "File \"<Unknown>\", line 2: Runtime Error: Redefinition of variable \"a\".\n>\tvar a = 2\n"},
        {"var a\n", "File \"<Unknown>\", line 1: Runtime Error: Wrong grammar for variable definition(1).\n>\tvar a\n"},
        {"var a + 1", "File \"<Unknown>\", line 1: Runtime Error: Wrong grammar for variable definition(5).\n>\tvar a + 1\n"},
        {"var f = 1\nconstant c = f",
         "File \"<Unknown>\", line 2: Runtime Error: Wrong grammar for constant variable definition(3).\n"
         ">\tconstant c = f\n"},
        {"var f = {1, 2}\nconstant (a, b) = f",
         "File \"<Unknown>\", line 2: Runtime Error: Wrong grammar for constant variable definition(4).\n"
         ">\tconstant (a, b) = f\n"},
        {"constant c = clone(1)",
         "File \"<Unknown>\", line 1: Runtime Error: Wrong grammar for constant variable definition(3).\n"
         ">\tconstant c = clone(1)\n"},
    };
    for (auto [text, expected] : rows) {
        qx::collect_garbage(ctx);
        ctx = qx::create_context({});
        // The expression is reached only if a row wrongly succeeds; the outcome is then "0", which
        // matches no expected message.
        EXPECT_EQ(outcome(text, "0"), expected) << text;
        qx::collect_garbage(ctx);
    }
}

// Shapes that the front end's own declaration checks let through only outside
// definition lines: the operations check them all the same.
TEST_F(DefinitionsTest, ShapeChecksOfTrees) {
    enum op { check, check_constant, declare, define };
    const struct {
        op what;
        const char* expr;
        const char* expected;
    } rows[] = {
        {check, "1 = 2", "Runtime Error: Wrong grammar for variable definition(2)."},
        {check, "(a, 1) = {1, 2}", "Runtime Error: Wrong grammar for variable definition(8)."},
        {check, "(a, (b, c)) = {1, 2}", "ok"},
        {check, "a", "Runtime Error: Wrong grammar for variable definition(1)."},
        {check_constant, "a = b", "Runtime Error: Wrong grammar for constant variable definition(3)."},
        {check_constant, "(a, b) = {1, 2}", "ok"},
        {declare, "a + 1", "Runtime Error: Wrong grammar for variable declaration."},
        {declare, "(a, (b, c))", "ok"},
        {define, "a + 1", "Runtime Error: Wrong grammar for variable definition(6)."},
        {define, "x = 4, y = x", "ok"},
    };
    // All rows share one context, and the assertions after the loop read what they left in it.
    for (const auto& r : rows) {
        qx::expr_tree tree;
        // Named because begin() and end() must come from the same string object.
        const std::string text = r.expr;
        ctx->compiler->build_expr(qx::compiler_type::char_buff(text.begin(), text.end()), tree, qx::charset::utf8);
        std::string result = "ok";
        try {
            switch (r.what) {
            case check: ctx->compiler->check_define_var(tree.begin(), false, false); break;
            case check_constant: ctx->compiler->check_define_var(tree.begin(), false, true); break;
            case declare: ctx->compiler->check_declar_var(tree.begin(), true); break;
            case define: inst().parse_define_var(tree.begin(), false, false); break;
            }
        } catch (const std::exception& e) {
            result = e.what();
        }
        EXPECT_EQ(result, r.expected) << r.expr;
    }
    // The name c occurs only in the nested (b, c), so finding it shows that inner names are
    // recorded too.
    EXPECT_TRUE(ctx->compiler->names.declared_in_innermost("c"));
    // Gives 4 only if the parts of "x = 4, y = x" are defined from left to right.
    EXPECT_EQ(value("y").to_string(), "4");
    // A default-constructed iterator points at no node, and the check has to refuse it with an
    // error.
    EXPECT_THROW(ctx->compiler->check_define_var(qx::expr_tree::iterator(), false, false), qv::error);
}

TEST_F(DefinitionsTest, ConstantsExistAndAreFrozenOnceCompiled) {
    compile("constant c = 3\nvar d = c + 1\n");
    // Bound by the first pass already, and constant once the compile ends.
    const any c = value("c");
    EXPECT_EQ(c.to_string(), "3");
    EXPECT_EQ(c.content->protect_level, 2);
    for (const any& v : ctx->compiler->constants) {
        // An entry without content has no protect_level to read.
        if (v.content) {
            EXPECT_EQ(v.content->protect_level, 2);
        }
    }
    EXPECT_THROW(qx::eval(ctx, "c = 4"), std::exception);
    // Defined again when its statement runs, replacing the compile-time binding.
    inst().interpret();
    // Looked up again instead of reusing the handle c, which still holds the value bound by the
    // compile.
    EXPECT_EQ(value("c").to_string(), "3");
    EXPECT_EQ(value("d").to_string(), "4");
    EXPECT_EQ(value("d").content->protect_level, 0);
}

TEST_F(DefinitionsTest, VarBindsACopyLinkTheValueConstantsShare) {
    compile("var src = {1, 2}\nvar v = src\nlink l = src\nconstant (p, q) = {{7}, 8}\n");
    inst().interpret();
    // Compares the content pointers, since a copy and a shared value would both print as {1, 2}.
    EXPECT_NE(value("v").content, value("src").content);
    EXPECT_EQ(value("l").content, value("src").content);
    EXPECT_EQ(value("v").content->protect_level, 0);
    // The names of a constant binding share the elements of the folded array.
    EXPECT_EQ(value("p").content->protect_level, 2);
}

TEST_F(DefinitionsTest, VarAndLinkDeclareAtRunTimeOnly) {
    compile("var a = 1\nlink b = a\n");
    // Compiling alone binds no value to a, in contrast to a constant, which can be read at this
    // point.
    EXPECT_THROW(qx::eval(ctx, "a"), std::exception);
    inst().interpret();
    EXPECT_EQ(value("b").to_string(), "1");
    EXPECT_EQ(inst().statements[0]->get_type(), qx::statement_types::var);
    // A link statement reports the type var as well, so get_type() cannot tell the two apart.
    EXPECT_EQ(inst().statements[1]->get_type(), qx::statement_types::var);
}

}  // namespace

}  // namespace definitions_test
