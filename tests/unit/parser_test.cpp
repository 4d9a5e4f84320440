// Expression parser: operator placement by level, prefix operators, missing
// operands, small groups, kill_expr, and the single-expression entry point.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "support/expr_print.h"
#include "support/small_stack.h"

namespace parser_test {

namespace {

using namespace qx;
using qx_test::print;

// Each test gets a fresh compiler here. The helpers stop at different depths: grouped() after
// bracket handling, shape() after build_tree, and built() after the whole of build_expr. A row
// that holds in shape() but fails in built() therefore points at what build_expr does beyond
// placement.
class ParserTest : public ::testing::Test {
protected:
    compiler_type compiler;

    // The tests create tokens with bare new and delete none, so cleanup rests on these two static
    // calls. They run after each test, and no token pointer may be kept from one test to the next.
    void TearDown() override {
        token_base::release_values();
        token_base::destroy_all();
    }

    // Turns characters into tokens, then pairs the brackets, then folds each pair into one token.
    // The result has no closing endline token; tests that need one push it themselves.
    token_line grouped(std::string_view text) {
        compiler_type::char_buff buff(text.begin(), text.end());
        token_line line;
        compiler.process_char_buff(buff, line, charset::utf8);
        compiler.process_brackets(line);
        compiler.kill_brackets(line, 1);
        return line;
    }

    // The tree as build_tree places it, before normalisation.
    std::string shape(std::string_view text) {
        token_line line = grouped(text);
        // Splitting puts operators and operands in separate lists, with a placeholder for each
        // absent operand, so build_tree can treat prefix and postfix operators as binary ones.
        token_line operators, operands;
        compiler.split_token(line, operators, operands);
        expr_tree tree;
        compiler.build_tree(tree, operators, operands);
        return print(tree.root);
    }

    // Runs from characters to the finished tree in one call. Exceptions pass through, which
    // error_of() relies on.
    std::string built(std::string_view text) {
        expr_tree tree;
        compiler.build_expr(compiler_type::char_buff(text.begin(), text.end()), tree, charset::utf8);
        return print(tree.root);
    }

    // Turns the outcome into text so that a row can compare the exact message. It catches
    // std::exception, not just compile_error, because the nesting test also expects a runtime
    // error.
    std::string error_of(std::string_view text) {
        try {
            built(text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(ParserTest, SplitTokenMarksMissingOperands) {
    token_line operators, operands;
    // Three operators need four operands: the leading minus gets a placeholder on its left and ++
    // gets one on its right, which gives _ a b _.
    compiler.split_token(grouped("-a * b++"), operators, operands);
    EXPECT_EQ(print(operators), "- * ++");
    EXPECT_EQ(print(operands), "_ a b _");

    // A keyword cannot take part in an expression, so it is refused already at the split.
    token_line run{new token_id("a"), new token_action(action_types::kw_if)};
    token_line o2, d2;
    EXPECT_THROW(compiler.split_token(run, o2, d2), compile_error);
}

TEST_F(ParserTest, ShapesByLevel) {
    // Trees print as operator(left, right). Equal levels group to the left, except assignments,
    // which group to the right: a = b = c gives =(a, =(b, c)). The nested ?: row shows the raw
    // left grouping of ?, because shape() stops before normalisation.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a - b - c", "-(-(a, b), c)"},
        {"a ^ b ^ c", "^(^(a, b), c)"},
        {"a = b = c", "=(a, =(b, c))"},
        {"a += b = c", "+=(a, =(b, c))"},
        {"a := b := c", ":=(a, :=(b, c))"},
        {"a = b = c = d", "=(a, =(b, =(c, d)))"},
        {"a = b += c -= d", "=(a, +=(b, -=(c, d)))"},
        {"a = b + c = d", "=(a, =(+(b, c), d))"},
        {"a = b + c * d - e", "=(a, -(+(b, *(c, d)), e))"},
        {"c ? a : b", "?(c, :(a, b))"},
        {"c1 ? a : c2 ? b : d", "?(?(c1, :(a, c2)), :(b, d))"},
        {"a || b && c", "||(a, &&(b, c))"},
        {"a < b == c", "==(<(a, b), c)"},
        {"a.b.c", ".(.(a, b), c)"},
        {"f(x).y", ".(call(f, args[x]), y)"},
        {"a[i].b", ".(access(a, (i)), b)"},
        {"p->q.r", ".(->(p, q), r)"},
        {"(a + b) * c", "*((+(a, b)), c)"},
        {"a, b, c", ",(,(a, b), c)"},
        {"k : v, w", ",(:(k, v), w)"},
        {"a++", "++(a, _)"},
        {"++a", "++(_, a)"},
        {"-a++", "-(_, ++(a, _))"},
        {"typeid a == b", "==(typeid(_, a), b)"},
        {"new T", "new(_, T)"},
        {"&a.b", "&(_, .(a, b))"},
        {"[](x) -> x + 1", "lambda([](_, args[x]), +(x, 1))"},
        {"f = [](x) -> x", "=(f, lambda([](_, args[x]), x))"},
        {"a; b", "[endline](a, b)"},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(shape(text), expected) << text;
}

// Leading prefixes bind by level; a prefix right after another operator takes
// the place of that operator's right operand.
TEST_F(ParserTest, PrefixOperators) {
    // A prefix operator is a binary one with an empty left side. In -a * b it is weaker than * and
    // takes the whole product. In a ^ -b * c it sits inside the right operand of ^, which binds
    // tighter than *, so the product is formed outside: *(^(a, -(_, b)), c).
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"-a * b", "-(_, *(a, b))"},
        {"!a && b", "&&(!(_, a), b)"},
        {"!a == b", "!(_, ==(a, b))"},
        {"a && !b", "&&(a, !(_, b))"},
        {"2 * -3", "*(2, -(_, 3))"},
        {"1 + -2", "+(1, -(_, 2))"},
        {"a - -b", "-(a, -(_, b))"},
        {"2 ^ -1", "^(2, -(_, 1))"},
        {"a == !b", "==(a, !(_, b))"},
        {"a == !b && c", "&&(==(a, !(_, b)), c)"},
        {"a && !b == c", "&&(a, !(_, ==(b, c)))"},
        {"a * -b + c", "+(*(a, -(_, b)), c)"},
        {"a + -b * c", "+(a, -(_, *(b, c)))"},
        {"a ^ -b * c", "*(^(a, -(_, b)), c)"},
        {"2 * -f(x)", "*(2, -(_, call(f, args[x])))"},
        {"2 * -x.y", "*(2, -(_, .(x, y)))"},
        {"a * *p", "*(a, *(_, p))"},
        {"- -a", "-(_, -(_, a))"},
        {"a = -b", "=(a, -(_, b))"},
        {"c ? -a : b", "?(c, :(-(_, a), b))"},
        {"x = new T", "=(x, new(_, T))"},
        {"a + ++b", "+(a, ++(_, b))"},
        // After a postfix operator the next one is binary.
        {"a++ - b", "-(++(a, _), b)"},
        {"a++ - -b", "-(++(a, _), -(_, b))"},
        {"a-- * b", "*(--(a, _), b)"},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(shape(text), expected) << text;
}

TEST_F(ParserTest, MissingOperandsAreRefused) {
    const std::string_view bad = "Compile Error: Unexpected grammar when building expression tree.";
    // The rows cover absent right sides, operands inside calls, lists and braces, and two operands
    // side by side with no operator, as in a b. All share one message.
    for (std::string_view text :
         {"x ==", "1 :", "a +", "c ? a :", "a +=", "-", "!", "++", "x = new", "a * / b", "a,", "typeid", "f(x ==)",
          "[1 +]", "{2 *}", "a b", "1(2)", "f()(2)"})
        EXPECT_EQ(error_of(text), bad) << text;

    // Where the normaliser has a message of its own, it is kept.
    EXPECT_EQ(error_of("x ="), "Compile Error: Wrong grammar for assign expression.");
    EXPECT_EQ(error_of("a."), "Compile Error: Wrong grammar for dot expression.");
    // With nothing before it, ... has no operand to expand. In f(a...) below it follows a and
    // becomes expand[a].
    EXPECT_EQ(error_of("f(...)"), "Compile Error: Wrong grammar for vargs expression.");

    // Postfix operators need nothing on their right.
    EXPECT_EQ(built("a++"), "++(a, _)");
    EXPECT_EQ(built("a--"), "--(a, _)");
    EXPECT_EQ(built("f(a...)"), "call(f, args[expand[a]])");
}

// A higher level binds tighter, from 1 for assignment to 15 for the dot. Levels are looked up only
// to compare two operators: a; b has a single operator and builds in ShapesByLevel, while a; b; c
// needs a comparison and fails.
TEST_F(ParserTest, LevelLookup) {
    EXPECT_EQ(compiler_type::signal_level_of(new token_signal(signal_types::assign)), 1);
    EXPECT_EQ(compiler_type::signal_level_of(new token_signal(signal_types::dot)), 15);
    // Only compile_error is caught, so an exception of another type escapes and fails the test.
    auto message = [](const token_base* t) {
        try {
            compiler_type::signal_level_of(t);
        } catch (const compile_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(nullptr), "Compile Error: Get the level of null token.");
    EXPECT_EQ(message(new token_id("a")), "Compile Error: Get the level of non-signal token.");
    // This token is a signal, so it passes the null and kind checks and fails in the level table
    // itself.
    EXPECT_EQ(message(new token_signal(signal_types::slb)), "Compile Error: Undefined Mapping.");
    // A signal without a level fails only once it is compared.
    EXPECT_EQ(error_of("a; b; c"), "Compile Error: Undefined Mapping.");
}

TEST_F(ParserTest, BuildTreeChecksTheListSizes) {
    token_line none, one{new token_id("a")}, two{new token_id("a"), new token_id("b")};
    token_line plus{new token_signal(signal_types::add)};
    expr_tree tree;
    // The count of one operand for zero operators fits, yet build_tree still refuses it: it needs
    // at least one operator. A lone token such as a is accepted through build_expr instead.
    EXPECT_THROW(compiler.build_tree(tree, none, one), compile_error);
    EXPECT_THROW(compiler.build_tree(tree, plus, one), compile_error);
    EXPECT_THROW(compiler.build_tree(tree, plus, none), compile_error);
    // The same tree and operator list are used again here, so the three refused calls must have
    // left both usable.
    compiler.build_tree(tree, plus, two);
    EXPECT_EQ(print(tree.root), "+(a, b)");
}

TEST_F(ParserTest, SingleTokensAndGroups) {
    EXPECT_EQ(built("a"), "a");
    // Normalisation removes the group nodes that shape() still prints: a group with commas becomes
    // a parallel list, and nested single groups vanish.
    EXPECT_EQ(built("(a, b)"), "par[a; b]");
    EXPECT_EQ(built("((a))"), "a");
    EXPECT_EQ(built("((a + b))"), "+(a, b)");
    EXPECT_EQ(built("if"), "if");  // no keyword recognition here
    EXPECT_EQ(error_of(""), "Compile Error: Received empty character buffer.");
}

TEST_F(ParserTest, GenTreeDumpsLikeTheSystemDump) {
    expr_tree tree;
    // gen_tree starts from a token line that is already grouped, so the character stage of
    // build_expr is not involved.
    compiler.gen_tree(tree, grouped("a + b"));
    std::ostringstream os;
    compiler_type::dump_expr(tree.begin(), os);
    EXPECT_EQ(os.str(),
              "< Tree Node = < Signal = \"+\" > Left Leaf = < Tree Node = < ID = \"a\" > > "
              "Right Leaf = < Tree Node = < ID = \"b\" > > >");
}

TEST_F(ParserTest, KillExprCollapsesRunsBetweenKeywords) {
    token_line line = grouped("a > b");
    line.push_front(new token_action(action_types::kw_if));
    line.push_back(new token_endline(3));
    // The three tokens of a > b become one expression token, while the keyword before them and the
    // endline after them stay in place.
    compiler.kill_expr(line);
    EXPECT_EQ(print(line), "kw (>(a, b)) $");

    token_line two = grouped("x");
    two.push_front(new token_action(action_types::kw_for));
    token_line rest = grouped("f(y)");
    two.push_back(new token_action(action_types::kw_in));
    // Only pointers are copied, so both lines refer to the same tokens; neither line owns them.
    two.insert(two.end(), rest.begin(), rest.end());
    compiler.kill_expr(two);
    // The run after the last keyword is kept even without an endline.
    EXPECT_EQ(print(two), "kw (x) kw (call(f, args[y]))");

    // Two operands without an operator form no single expression, so the run cannot be collapsed.
    token_line bad = grouped("a b");
    bad.push_back(new token_endline(1));
    EXPECT_THROW(compiler.kill_expr(bad), compile_error);
}

TEST_F(ParserTest, DeepNestingIsAnErrorNotACrash) {
    const int depth = qx_test::too_deep_for_small_stack;
    std::string text(depth, '(');
    text += 'a';
    text.append(depth, ')');
    // Deeper than a small stack can recurse; the guard stops the parser before its end.
    std::string outcome;
    // error_of() catches inside the lambda, so no exception has to leave the small stack. Either
    // the guard fires or the parse completes; an outcome left empty would fail the check below.
    qx_test::on_small_stack([&] { outcome = error_of(text); }, qx_test::unwind_room);
    EXPECT_TRUE(outcome == "Runtime Error: Stack overflow." || outcome == "no error") << outcome;
    // Right-leaning chains are walked in a loop, not by recursion.
    std::string chain = "a";
    // This makes 3000 assignments in a row, and since they group to the right, the tree is 3000
    // levels deep on one side.
    for (int i = 0; i < 3000; ++i) chain += " = a";
    EXPECT_EQ(error_of(chain), "no error");
}

}  // namespace

}  // namespace parser_test
