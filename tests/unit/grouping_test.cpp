// Bracket grouping: empty brackets, bracket groups, and what kill_brackets makes
// of them (calls, index access, array lists, lambda and declaration markers).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "support/expr_print.h"

namespace grouping_test {

namespace {

using namespace qx;
using qx_test::print;

// The helpers follow the stages of the compiler: lex() makes the tokens, grouped() stops after
// process_brackets, and killed() goes on through kill_brackets. Googletest builds a new fixture,
// and so a new compiler, for each test.
class GroupingTest : public ::testing::Test {
protected:
    compiler_type compiler;

    // Tokens are freed through the static functions of token_base, so no test deletes one itself.
    // The values are released while the tokens still exist, and the tokens are destroyed after
    // that.
    void TearDown() override {
        token_base::release_values();
        token_base::destroy_all();
    }

    // Lexes the text; identifiers spelled like keywords become keyword tokens,
    // as the grammar matcher makes them.
    token_line lex(std::string_view text) {
        compiler_type::char_buff buff(text.begin(), text.end());
        token_line line;
        compiler.process_char_buff(buff, line, charset::utf8);
        // The loop variable refers to the slot in the line, so assigning to it swaps the token in
        // place. The replaced identifier token is not deleted here.
        for (token_base*& t : line)
            if (t->get_type() == token_types::id) {
                const std::string& name = static_cast<token_id*>(t)->id.name;
                if (compiler_type::action_map.contains(name))
                    t = new token_action(compiler_type::action_map.match(name));
            }
        return line;
    }

    std::string grouped(std::string_view text) {
        token_line line = lex(text);
        compiler.process_brackets(line);
        return print(line);
    }

    // The 7 is an arbitrary line number; it does not appear in the printed form.
    std::string killed(std::string_view text) {
        token_line line = lex(text);
        compiler.process_brackets(line);
        compiler.kill_brackets(line, 7);
        return print(line);
    }

    // A text that compiles yields "no error", so a case that should have failed shows up as a
    // plain string mismatch.
    std::string error_of(std::string_view text) {
        try {
            killed(text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }
};

// Blanks between the brackets do not matter: "( )" becomes the single token "()". Brackets with
// content, as in ((a)), stay separate tokens at this stage.
TEST_F(GroupingTest, EmptyBracketsMergeAndPairsAreChecked) {
    token_line line = lex("f( ) + [ ] + { } + ((a))");
    compiler.process_empty_brackets(line);
    EXPECT_EQ(print(line), "f () + [] + {} + ( ( a ) )");

    token_line empty;
    EXPECT_THROW(compiler.process_empty_brackets(empty), compile_error);
}

// In the printed form sb, mb and lb stand for small, middle and large bracket groups, and a bar
// separates the parts. In the first case the inner (b, c) becomes a group nested in the second
// part of f's group, while the comma outside all brackets remains an ordinary token.
TEST_F(GroupingTest, GroupsHoldTheirCommaSeparatedParts) {
    EXPECT_EQ(grouped("f(a, (b, c)) , [1] {x}"), "f sb[a | sb[b | c]] , mb[1] lb[x]");
    EXPECT_EQ(grouped("(a + b) * c"), "sb[a + b] * c");
    EXPECT_EQ(grouped("g(h(1), [2, 3])"), "g sb[h sb[1] | mb[2 | 3]]");
}

// What stands before a bracket decides its meaning: f(1) is a call, whereas 1(2) keeps its plain
// group; a[1] is an access, whereas [] before parentheses opens a lambda. In declarations the
// introduced name is marked, so in "import a as b" only b becomes a vardef.
TEST_F(GroupingTest, KillBracketsTable) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"f()", "f call args[]"},
        {"f( )", "f call args[]"},
        {"f(1)(2)", "f call args[1] call args[2]"},
        {"f()(2)", "f call args[] sb[2]"},
        {"(a + b) * c", "sb[a + b] * c"},
        {"a[1][2]", "a access (1) access (2)"},
        {"1(2)", "1 sb[2]"},
        {"x = {}", "x = {}"},
        {"{1, 2}", "{1; 2}"},
        {"{a}[0]", "{a} access (0)"},
        {"[](a, b) -> a + b", "[] args[a; b] lambda a + b"},
        {"[]() -> 1", "[] args[] lambda 1"},
        {"p -> q", "p -> q"},
        {"import a, b", "kw vardef a , vardef b"},
        {"import a as b", "kw a kw vardef b"},
        {"var a = 1, b = 2", "kw varchk a = 1 , varchk b = 2"},
        {"constant c = 1", "kw varchk c = 1"},
        {"function f(a, b)", "kw vardef f call args[a; b]"},
        {"for i = 0", "kw varprt i = 0"},
        {"namespace n", "kw vardef n"},
        {"catch e", "kw vardef e"},
        {"f(g(1), {2}, x[0])", "f call args[call(g, args[1]); {2}; access(x, 0)]"},
        {"f(a, b), c", "f call args[a; b] , c"},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(killed(text), expected) << text;
}

TEST_F(GroupingTest, LambdaMarkerCarriesTheLineNumber) {
    token_line line = lex("[](x) -> x");
    compiler.process_brackets(line);
    compiler.kill_brackets(line, 42);
    ASSERT_EQ(print(line), "[] args[x] lambda x");
    // The line prints as four tokens, [] then args[x] then lambda then x, so index 2 is the lambda
    // marker. The ASSERT before it stops the test if the line has another shape.
    EXPECT_EQ(line[2]->get_line_num(), 42u);
}

// A mismatch message names the kind of the closing bracket: "(]" asks for a middle bracket and
// "(a}" for a large one. An empty part is rejected both between two commas and after a trailing
// one.
TEST_F(GroupingTest, Errors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"()", "Compile Error: Do not allow standalone empty small parentheses."},
        {"(())", "Compile Error: Do not allow standalone empty small parentheses."},
        {"a[1, 2]", "Compile Error: There are no more elements in middle bracket."},
        {"(]", "Compile Error: The parentheses type does not match.(Request Middle Bracket)"},
        {"[)", "Compile Error: The parentheses type does not match.(Request Small Bracket)"},
        {"{)", "Compile Error: The parentheses type does not match.(Request Small Bracket)"},
        {"(a}", "Compile Error: The parentheses type does not match.(Request Large Bracket)"},
        {"(", "Compile Error: Parentheses do not match."},
        {")", "Compile Error: Parentheses do not match."},
        {"f(a))", "Compile Error: Parentheses do not match."},
        {"(a,,b)", "Compile Error: Received empty token buffer."},
        {"(a,)", "Compile Error: Received empty token buffer."},
        {"f(a b)", "Compile Error: Unexpected grammar when building expression tree."},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(error_of(text), expected) << text;
}

// The same compiler is used throughout, so a switch left on by one text would affect the next. In
// "a b" the comma is missing, which makes the parameter list throw; the switch has to be off again
// on that path too, for functions as well as lambdas.
TEST_F(GroupingTest, OptimizerSwitchIsRestoredAfterAParameterList) {
    EXPECT_EQ(killed("function f(a, b)"), "kw vardef f call args[a; b]");
    EXPECT_FALSE(compiler.suspend_optimizer);
    EXPECT_EQ(error_of("function f(a b)"), "Compile Error: Unexpected grammar when building expression tree.");
    EXPECT_FALSE(compiler.suspend_optimizer);
    EXPECT_EQ(error_of("[](a b) -> 1"), "Compile Error: Unexpected grammar when building expression tree.");
    EXPECT_FALSE(compiler.suspend_optimizer);
}

}  // namespace

}  // namespace grouping_test
