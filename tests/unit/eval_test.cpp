// Expression text to value through the compiler's expression path and the
// evaluator, with the optimizer on and off.
#include <gtest/gtest.h>

#include <string>

#include "instance/eval.h"
#include "support/bare_context.h"

namespace eval_test {

namespace {

using qx::any;

class EvalTest : public ::testing::TestWithParam<bool>, protected qx_test::bare_context {
protected:
    // Inverted because the field disables: parameter true runs with the optimizer on. It is set
    // here so that it holds before the test body builds its first expression.
    void SetUp() override { ctx->compiler->disable_optimizer = !GetParam(); }

    qx::instance_type& inst() { return *ctx->instance; }

    // Builds the tree and evaluates it from the root. The tree is local and goes away on return,
    // so just the value reaches the caller; errors from either step pass through to outcome.
    any eval(const std::string& text) {
        qx::expr_tree tree;
        build(text, tree);
        return inst().parse_expr(tree.root);
    }

    // The value's text, or the text of the error that stopped it.
    std::string outcome(const std::string& text) {
        // Printing the value is inside the try as well, so a failure in to_string also becomes
        // text. Script errors need their own handler because lang_error does not derive from
        // std::exception.
        try {
            return eval(text).to_string();
        } catch (const std::exception& e) {
            return e.what();
        } catch (const qx::lang_error& e) {
            return "lang_error: " + e.message;
        }
    }
};

struct Case {
    const char* text;
    const char* expected;
};

TEST_P(EvalTest, OperatorsAndLiterals) {
    // Several rows pin an edge by contrast. An integer divided by 0 fails, but 1.0 / 0 is inf. A
    // string on the left joins a number, while a number on the left refuses a string. Reading past
    // an array's end gives 0, but past a string's end it fails. A negative index has the length
    // added before the fraction is dropped: -0.5 + 3 = 2.5 picks position 2, "c", while -3.5 + 3 =
    // -0.5 is still below zero and fails rather than becoming 0.
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"6 / 3", "2"},
        {"7 / 2", "3.5"},
        {"7 % 2", "1"},
        {"-7 % 2", "-1"},
        {"2 ^ 3", "8"},
        {"2 ^ -1", "0.5"},
        {"2 * -3", "-6"},
        {"1 + -2", "-1"},
        {"1 - -2", "3"},
        {"9223372036854775807 + 1", "-9223372036854775808"},
        {"1 / 0", "Runtime Error: Divide by zero."},
        {"1.0 / 0", "inf"},
        {"\"ab\" + 1", "ab1"},
        {"\"ab\" + null", "abnull"},
        {"1 + \"a\"", "Runtime Error: Unsupported operator operations(Add)."},
        {"\"abc\" < \"abd\"", "true"},
        {"\"ab\" < \"abc\"", "true"},
        {"\"b\" > \"abc\"", "true"},
        {"1 < 1.5", "true"},
        {"2 == 2.0", "true"},
        {"1 != 1", "false"},
        {"true && false", "false"},
        {"false or true", "true"},
        {"1 && true", "Rondo Error:E0006"},
        {"!true", "false"},
        {"not false", "true"},
        {"true == !false", "true"},
        {"true ? 1 : 2", "1"},
        {"false ? 1 : 2", "2"},
        {"1 : \"x\"", "1 : x"},
        {"(1 : 2) : 3", "Runtime Error: Unsupported operator operations(Pair)."},
        {"{1, 2, 3}", "{1, 2, 3}"},
        {"{}", "{}"},
        {"{1, 2, 3}[-1]", "3"},
        {"{1, 2, 3}[-4]", "Runtime Error: Out of range."},
        {"{1, 2, 3}[5]", "0"},
        {"\"abc\"[1]", "b"},
        {"\"abc\"[3]", "Runtime Error: Out of range."},
        {"\"abc\"[-0.5]", "c"},
        {"\"abc\"[-3.5]", "Runtime Error: Out of range."},
        {"{1}[\"a\"]", "Runtime Error: Index must be a numeric."},
        {"1[0]", "Runtime Error: Access non-array or string object."},
        {"typeid 1 == typeid 2", "true"},
        {"typeid 1 == typeid \"a\"", "false"},
        {"null", "null"},
        {"*null", "Runtime Error: Escape from null pointer."},
        {"-\"a\"", "Runtime Error: Unsupported operator operations(Minus)."},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// The lines form one sequence: each expected value depends on the stores made by the lines before
// it.
TEST_P(EvalTest, AssignmentAndAliasing) {
    define("a", any::make<qx::numeric>(1));
    define("b", any::make<qx::numeric>(2));
    define("c", any::make<qx::numeric>(3));
    define("arr", any::make<qx::array_type>());

    EXPECT_EQ(outcome("a = b + c"), "5");
    EXPECT_EQ(outcome("a"), "5");
    // Links b to a's record instead of copying the value, so the store of 9 into a shows in b.
    EXPECT_EQ(outcome("b := a"), "5");
    EXPECT_EQ(outcome("a = 9"), "9");
    EXPECT_EQ(outcome("b"), "9");  // linked
    // Gives the old 9 but leaves 10, which is why the next line's prefix form gives 11.
    EXPECT_EQ(outcome("a++"), "9");
    EXPECT_EQ(outcome("++a"), "11");
    EXPECT_EQ(outcome("a += 1"), "12");
    // The failed division leaves a at 12, and b with it through the link; b + b below comes to 24
    // because of that.
    EXPECT_EQ(outcome("a /= 0"), "Runtime Error: Divide by zero.");
    EXPECT_EQ(outcome("1 = 2"), "Rondo Error:E000J");
    EXPECT_EQ(outcome("\"s\"[0] = 'x'"), "Rondo Error:E000J");

    // A link to a temporary must not turn later stores into moves.
    EXPECT_EQ(outcome("c := b + b"), "24");
    EXPECT_EQ(outcome("a = c"), "24");
    // Reading c again shows that the store into a copied the value and did not empty c.
    EXPECT_EQ(outcome("c"), "24");
    EXPECT_EQ(outcome("c()"), "Runtime Error: Unsupported operator operations(Fcall).");

    EXPECT_EQ(outcome("arr = {1, {2, 3}}"), "{1, {2, 3}}");
    EXPECT_EQ(outcome("arr[1][0] = 7"), "7");
    EXPECT_EQ(outcome("arr"), "{1, {7, 3}}");
    // Storing at 3 in an array of two grows it to four, with position 2 filled by 0.
    EXPECT_EQ(outcome("arr[3] = 4"), "4");
    EXPECT_EQ(outcome("arr"), "{1, {7, 3}, 0, 4}");
    // The first index is beyond the 64-bit integers. The second fits, yet it is refused even for a
    // read, unlike a small index past the end, which gives 0.
    EXPECT_EQ(outcome("arr[1000000000000000000000.0]"), "Runtime Error: Out of range.");
    EXPECT_EQ(outcome("arr[100000000]"), "Runtime Error: Out of range.");
}

// Compound assignment writes into the shared record: aliases see it, constants refuse it.
TEST_P(EvalTest, CompoundAssignmentChangesTheSharedRecord) {
    define("s", any::make<std::string>("ab"));
    define("t", any::make<std::string>("x"));
    define("n", any::make<qx::numeric>(2));
    define("m", any::make<qx::numeric>(0));
    // The rows share their variables, so their order matters. t is linked to s and m to n before
    // the compound stores: n goes 2, 6, 5.5 and m reads 5.5 without being assigned. The refused
    // addition near the end must leave n at 4.
    const struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"t := s", "ab"},
        {"s += \"cd\"", "abcd"},
        {"t", "abcd"},
        {"s += s", "abcdabcd"},
        {"s += 1.5", "abcdabcd1.5"},
        {"s += null", "abcdabcd1.5null"},
        {"\"lit\" += \"x\"", "Rondo Error:E000J"},
        {"m := n", "2"},
        {"n *= 3", "6"},
        {"n -= 0.5", "5.5"},
        {"m", "5.5"},
        {"n = 4", "4"},
        {"m", "4"},
        {"1 += 1", "Rondo Error:E000J"},
        {"n += \"a\"", "Runtime Error: Unsupported operator operations(Add)."},
        {"n", "4"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// Storing at 2 creates positions 0 and 1 as well. If both fillers were one record, adding 1 to
// position 0 would give {1, 1, 5}.
TEST_P(EvalTest, GrowthGivesEachPositionItsOwnRecord) {
    define("arr", any::make<qx::array_type>());
    EXPECT_EQ(outcome("arr[2] = 5"), "5");
    EXPECT_EQ(outcome("arr[0] += 1"), "1");
    EXPECT_EQ(outcome("arr"), "{1, 0, 5}");
}

TEST_P(EvalTest, PointersAndChoiceShareRecords) {
    define("x", any::make<qx::numeric>(1));
    define("y", any::make<qx::numeric>(2));
    define("p", any::make<qx::pointer>());
    // The pointer refers to x's own record, so the store through *p below changes x.
    EXPECT_EQ(outcome("p = &x"), "qx::pointer => 1");
    EXPECT_EQ(outcome("*p = 4"), "4");
    EXPECT_EQ(outcome("x"), "4");
    // The choice yields the chosen variable's record and not a copy, which makes it a valid target
    // for assignment.
    EXPECT_EQ(outcome("(true ? x : y) = 8"), "8");
    EXPECT_EQ(outcome("x"), "8");
    // x is defined in the current scope, yet the lookup fails: the name after the arrow is not
    // searched for there.
    EXPECT_EQ(outcome("p->x"), "Runtime Error: Use of undefined variable \"x\".");
    EXPECT_EQ(outcome("null->x"), "Runtime Error: Type doesn't have extension field.");
    EXPECT_EQ(outcome("x->y"), "Runtime Error: Unsupported operator operations(Arraw).");
}

// Indexing and the dot reach the same entry, but they differ on an absent key: the dot fails,
// while m[1] gives 0.
TEST_P(EvalTest, HashMapMembersAndKeys) {
    define("m", any::make<qx::hash_map_type>());
    EXPECT_EQ(outcome("m[\"k\"] = 3"), "3");
    EXPECT_EQ(outcome("m.k"), "3");
    EXPECT_EQ(outcome("m.z"), "Runtime Error: Key \"z\" does not exist.");
    EXPECT_EQ(outcome("m[1]"), "0");
}

// Names take the elements by position, and the whole expression gives the array. Both a longer
// array and a value that is no array are refused.
TEST_P(EvalTest, StructuredBinding) {
    define("a", any::make<qx::numeric>(0));
    define("b", any::make<qx::numeric>(0));
    EXPECT_EQ(outcome("(a, b) = {1, 2}"), "{1, 2}");
    EXPECT_EQ(outcome("a"), "1");
    EXPECT_EQ(outcome("b"), "2");
    EXPECT_EQ(outcome("(a, b) = {1, 2, 3}"), "Runtime Error: Unmatched structured binding.");
    EXPECT_EQ(outcome("(a, b) = 1"), "Runtime Error: Only support structured binding with array.");
}

TEST_P(EvalTest, RightOperandEvaluatesFirst) {
    std::string order;
    // Each callable appends its tag to order through a reference, so order has to outlive the
    // calls.
    auto recorder = [&order](const char* tag) {
        return any::make_protect<qx::callable>(qx::callable{[&order, tag](qx::args_type&) {
            order += tag;
            return any::make<qx::numeric>(1);
        }});
    };
    define("f", recorder("f"));
    define("g", recorder("g"));
    EXPECT_EQ(outcome("f() + g()"), "2");
    EXPECT_EQ(order, "gf");
    order.clear();
    // && is the exception to right-first evaluation: a false left side decides the result, so f
    // never runs and order stays empty.
    EXPECT_EQ(outcome("false && f()"), "false");
    EXPECT_EQ(order, "");
}

// The generator names the two runs "off" and "on", so a failure shows which optimizer setting
// caused it.
INSTANTIATE_TEST_SUITE_P(Optimizer, EvalTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "on" : "off"; });

}  // namespace

namespace {

// The front end's evaluation of a text reads the context's current scopes,
// innermost first; a parallel list gives its last value.
class EvalInContextTest : public ::testing::Test, protected qx_test::bare_context {};

TEST_F(EvalInContextTest, ReadsTheCurrentScopes) {
    define("a", qx::any::make<qx::numeric>(1));
    qx::domain_manager& scopes = ctx->instance->scopes;
    scopes.add_domain();
    scopes.add_var("a", qx::any::make<qx::numeric>(2));
    // The inner a hides the outer one, so this is 2 + 1.
    EXPECT_EQ(qx::eval(ctx, "a + 1").to_string(), "3");
    // The assignment runs before the last expression, which reads the new value: 4 + 1 = 5. It
    // writes to the inner a, so once that scope is removed the outer a still reads 1.
    EXPECT_EQ(qx::eval(ctx, "a = 4, a + 1").to_string(), "5");
    scopes.remove_domain();
    EXPECT_EQ(qx::eval(ctx, "a").to_string(), "1");
    EXPECT_THROW(qx::eval(ctx, "b"), qx::runtime_error);
}

}  // namespace

}  // namespace eval_test
