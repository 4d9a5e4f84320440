// Vocabulary, tokens, the character lexer, literal constants and token dumps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "quenscript/value.h"

namespace lexer_test {

using namespace qx;

namespace {

// Gives each test its own compiler, but tokens register themselves in the static token_base::gc,
// which outlives a compiler. The helpers therefore hand out plain pointers without freeing them,
// and the cleanup after each test empties the registry for the next one.
class LexerTest : public ::testing::Test {
protected:
    compiler_type compiler;

    // Values are dropped first, while the tokens holding them still exist, and then the tokens are
    // deleted. This also runs after a failed ASSERT, and the compiler member is still alive at
    // that point.
    void TearDown() override {
        token_base::release_values();
        token_base::destroy_all();
    }

    // The line holds pointers owned by the registry, so they stay usable after the return, until
    // destroy_all(). When lexing throws, the local line is lost but its tokens remain registered
    // and are freed in TearDown.
    token_line lex(const std::string& text, charset cs = charset::utf8) {
        token_line out;
        compiler.process_char_buff(compiler_type::char_buff(text.begin(), text.end()), out, cs);
        return out;
    }

    std::string dump(const std::string& text, charset cs = charset::utf8) {
        std::ostringstream os;
        for (token_base* t : lex(text, cs)) {
            // Nothing has been written before the first token, so the separating space goes
            // between tokens and an input of blanks dumps as an empty text.
            if (os.tellp() > 0) os << ' ';
            t->dump(os);
        }
        return os.str();
    }

    // Catches std::exception rather than compile_error because ill-formed UTF-8 is reported by the
    // standard converter with its own exception type. The fallback text makes an input that
    // wrongly lexes show up as a mismatch of messages.
    std::string error_of(const std::string& text, charset cs = charset::utf8) {
        try {
            lex(text, cs);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
};

std::string sig(const char* s) { return std::string("< Signal = \"") + s + "\" >"; }
std::string id(const char* s) { return std::string("< ID = \"") + s + "\" >"; }
// Takes the text unquoted, unlike sig and id, so that numbers stand bare while strings and
// characters bring their own quotes.
std::string val(const std::string& s) { return "< Value = " + s + ">"; }

TEST_F(LexerTest, TokenStreams) {
    struct Case {
        std::string text, tokens;
    };
    // Operators take the longest match from the left: "a+++b" splits into ++ and +, and in
    // "a....b" the first three dots form one signal, leaving the fourth to start another. Words
    // such as if and while are still plain identifiers at this stage, whereas and, or and not
    // already become signals. A # ends the input outside quotes but is an ordinary character
    // inside them.
    const Case cases[] = {
        // operators glued together: greedy, no backtracking
        {"a+=-b", id("a") + " " + sig("+=") + " " + sig("-") + " " + id("b")},
        {"x=-1", id("x") + " " + sig("=") + " " + sig("-") + " " + val("1")},
        {"a+++b", id("a") + " " + sig("++") + " " + sig("+") + " " + id("b")},
        {"a!==b", id("a") + " " + sig("!=") + " " + sig("=") + " " + id("b")},
        {"a<=>b", id("a") + " " + sig("<=") + " " + sig(">") + " " + id("b")},
        {"(-1)", sig("(") + " " + sig("-") + " " + val("1") + " " + sig(")")},
        {"f()", id("f") + " " + sig("()")},
        {"a[]", id("a") + " " + sig("[]")},
        {"a||b", id("a") + " " + sig("||") + " " + id("b")},
        {"a->b", id("a") + " " + sig("->") + " " + id("b")},
        {"a...", id("a") + " " + sig("[vargs]")},
        {"a....b", id("a") + " " + sig("[vargs]") + " " + sig(".") + " " + id("b")},
        {"a;b", id("a") + " " + sig("[endline]") + " " + id("b")},
        // numbers
        {"3.14", val("3.14")},
        {"1.2.3", val("1.2")},
        {"12abc", val("12") + " " + id("abc")},
        {"1e5", val("1") + " " + id("e5")},
        {"007", val("7")},
        // identifiers and reserved words
        {"x1 _x if while", id("x1") + " " + id("_x") + " " + id("if") + " " + id("while")},
        {"a and b or not c", id("a") + " " + sig("&&") + " " + id("b") + " " + sig("||") + " " + sig("!") + " " +
                                 id("c")},
        {"typeid new gcnew", sig("typeid") + " " + sig("new") + " " + sig("gcnew")},
        {"true false null", val("true") + " " + val("false") + " " + val("null")},
        // strings, suffixes and escapes
        {"\"a\"_x", "< Literal = \"a\"_x >"},
        {"\"a\" x", val("\"a\"") + " " + id("x")},
        {"\"a\"3+", "< Literal = \"a\"3 >" + std::string(" ") + sig("+")},
        {"\"a\"_x#c", "< Literal = \"a\"_x >"},
        {"\"\"", val("\"\"")},
        {"\"a#b\"", val("\"a#b\"")},
        {"a+#b", id("a") + " " + sig("+")},
        {"\"\\t\\\"\"", val("\"\\t\\\"\"")},
        {"\"\\\\n\"", val("\"\\\\n\"")},
        {"'a'", val("'a'")},
        {"'\\n'", val("'\\n'")},
        {"'#'", val("'#'")},
        // charsets
        {"\xE5\x8F\x98\xE9\x87\x8F", id("\xE5\x8F\x98\xE9\x87\x8F")},
        {" \t ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dump(c.text), c.tokens) << c.text;
    }
}

TEST_F(LexerTest, EscapesMakeTheirCharacters) {
    token_line t = lex("\"\\a\\b\\f\\n\\r\\t\\v\\\\\\'\\\"\\0\"");
    ASSERT_EQ(t.size(), 1u);
    const auto& s = static_cast<token_value*>(t[0])->data.const_val<std::string>();
    // The length is passed because the text ends in NUL, which a constructor reading a C string
    // would drop: ten escapes before it plus the NUL make 11.
    EXPECT_EQ(s, std::string("\a\b\f\n\r\t\v\\'\"\0", 11));
    // The dump escapes by its own table: NUL stays as it is, "?" gets a backslash.
    token_value* q = compiler.new_value(qx_impl::any::make<std::string>(std::string("?\0", 2)));
    std::ostringstream os;
    q->dump(os);
    // Sixteen characters: ten up to the blank after "=", then quote, backslash, question mark,
    // NUL, quote and the closing bracket.
    EXPECT_EQ(os.str(), std::string("< Value = \"\\?\0\">", 16));
}

TEST_F(LexerTest, Errors) {
    struct Case {
        std::string text, message;
    };
    const std::string ce = "Compile Error: ";
    // An unfinished operator is an error even if its first part is valid: "a..b" fails instead of
    // giving two dots, since the lexer does not go back. The accented letter is one character but
    // two bytes in UTF-8, and it gets a message other than that of 'ab'. The bytes C0 80 are
    // refused by the conversion to wide characters, so that message lacks the "Compile Error: "
    // prefix.
    const Case cases[] = {
        {"", ce + "Received empty character buffer."},
        {"a|b", ce + "Unknown signal."},
        {"a..b", ce + "Unknown signal."},
        {"\"\\q\"", ce + "Undefined Mapping."},
        {"''", ce + "Do not allow empty character."},
        {"'ab'", ce + "Char must be a single character."},
        {"'\xC3\xA9'", ce + "Do not support unicode character. Please using string instead."},
        {"a $", ce + "Uknown character: $"},
        {"@", ce + "Uknown character: @"},
        {"`", ce + "Uknown character: `"},
        {"\xCE\xB1", ce + "Uknown character: \xCE\xB1"},
        {"\"abc", ce + "Lack of the \"."},
        {"x = \"", ce + "Lack of the \"."},
        {"'a", ce + "Lack of the '."},
        {"'", ce + "Lack of the '."},
        {"'\\", ce + "Lack of the '."},
        // out of range: a compile error the line reader can position
        {"99999999999999999999", ce + "Wrong literal format."},
        {"\xC0\x80", "wstring_convert::from_bytes"},
        {"a\x81", ce + "Codecvt: Bad encoding."},
    };
    for (const Case& c : cases) {
        // In GBK the byte 0x81 opens a two-byte character, so ending the text there leaves it
        // incomplete. The remaining cases are read as UTF-8.
        const charset cs = c.text == "a\x81" ? charset::gbk : charset::utf8;
        EXPECT_EQ(error_of(c.text, cs), c.message) << c.text;
    }
}

TEST_F(LexerTest, TokensBeforeAnErrorStayRegistered) {
    token_line out;
    const std::string text = "a b $";
    // Calls the lexer directly because lex() would lose its line on the throw. Tokens are appended
    // as they are recognized, so a and b are already in out when $ fails.
    EXPECT_THROW(compiler.process_char_buff(compiler_type::char_buff(text.begin(), text.end()), out, charset::utf8),
                 compile_error);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(token_base::gc.contains(out[0]));
}

TEST_F(LexerTest, ReservedValuesAreFreshConstants) {
    token_line t = lex("true true null false local global");
    ASSERT_EQ(t.size(), 6u);
    // The lambda returns the value by copy, sharing its content with the token; that copy is the
    // second reference counted below. Returning a reference would change the expected count to 1.
    auto value = [&](int i) { return static_cast<token_value*>(t[i])->data; };
    EXPECT_NE(t[0], t[1]);
    // Two occurrences of the same word must not share content, not just have distinct tokens.
    EXPECT_NE(value(0).content, value(1).content);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(value(i).content->protect_level, 2) << i;  // null too: literals cannot be rewritten
        EXPECT_EQ(value(i).content->refcount, 2) << i;       // the token and this copy
    }
    // The word null yields a value that is present and holds a pointer without a target, which
    // differs from an any holding nothing.
    EXPECT_TRUE(value(2).const_val<pointer>().target.content == nullptr);
    EXPECT_EQ(value(4).const_val<constant_values>(), constant_values::local);
    EXPECT_EQ(value(5).const_val<constant_values>(), constant_values::global);
    EXPECT_TRUE(compiler.constants.empty());  // reserved values are not literal constants
}

TEST_F(LexerTest, LiteralsAreProtectedUntilCompiled) {
    token_line t = lex("1 \"s\" 'c'");
    ASSERT_EQ(compiler.constants.size(), 3u);
    for (token_base* tok : t) {
        EXPECT_EQ(tok->get_line_num(), 1u);
        // Level 1 marks a literal recorded by the lexer but not yet sealed; utilize_metadata()
        // below raises it to 2.
        EXPECT_EQ(static_cast<token_value*>(tok)->data.content->protect_level, 1);
    }
    compiler.utilize_metadata();
    for (const auto& v : compiler.constants) EXPECT_EQ(v.content->protect_level, 2);
    // At level 2 the mutable access val() throws, while const_val() still reads such values.
    EXPECT_THROW(static_cast<token_value*>(t[0])->data.val<numeric>(), qv::error);

    // Sealing applies to what was recorded before the call, so a literal lexed afterwards starts
    // again at level 1.
    token_line later = lex("2");
    EXPECT_EQ(static_cast<token_value*>(later[0])->data.content->protect_level, 1);
}

TEST_F(LexerTest, NewValueRecordsPlainValuesOnce) {
    qx_impl::any plain = qx_impl::any::make<numeric>(5);
    // Marked as an rvalue to show that recording it as a constant clears the mark.
    plain.content->is_rvalue = true;
    compiler.new_value(plain);
    compiler.new_value(plain);
    // The first call raised the shared content to level 1, and an already protected value is not
    // recorded again, so the second call adds no entry.
    EXPECT_EQ(compiler.constants.size(), 1u);
    EXPECT_FALSE(plain.content->is_rvalue);
    EXPECT_EQ(plain.content->protect_level, 1);

    qx_impl::any guarded = qx_impl::any::make_protect<numeric>(6);
    compiler.new_value(guarded);
    compiler.new_value(qx_impl::any());
    // The guarded value came in protected and was skipped; the second entry is the empty any,
    // which utilize_metadata() must therefore be able to pass over.
    ASSERT_EQ(compiler.constants.size(), 2u);
    EXPECT_FALSE(compiler.constants[1].has_value());
    compiler.utilize_metadata();
    // Running it again must not raise the level further: plain stays at 2, and guarded stays at 1
    // because it was never recorded.
    compiler.utilize_metadata();
    EXPECT_EQ(plain.content->protect_level, 2);
    EXPECT_EQ(guarded.content->protect_level, 1);
}

TEST(Vocabulary, Tables) {
    // The sizes pin the vocabulary: adding or removing a word or signal means updating the count
    // here.
    EXPECT_EQ(compiler_type::signal_map.size(), 44u);
    EXPECT_EQ(compiler_type::action_map.size(), 33u);
    EXPECT_EQ(compiler_type::reserved_map.size(), 11u);
    EXPECT_EQ(compiler_type::escape_map.size(), 11u);
    EXPECT_EQ(compiler_type::signal_level_map.size(), 42u);
    EXPECT_EQ(compiler_type::signal_left_associative.size(), 8u);
    EXPECT_EQ(compiler_type::signals.size(), 23u);
    EXPECT_EQ(token_value::escape_char.size(), 11u);

    EXPECT_EQ(compiler_type::action_map.match("class"), action_types::kw_struct);
    EXPECT_EQ(compiler_type::action_map.match("struct"), action_types::kw_struct);
    // Action codes are compared as numbers, so inserting an enumerator before one of these shifts
    // it and fails the test.
    EXPECT_EQ(static_cast<int>(compiler_type::action_map.match("loop")), 19);
    EXPECT_EQ(static_cast<int>(compiler_type::action_map.match("until")), 20);
    EXPECT_EQ(static_cast<int>(compiler_type::action_map.match("throw")), 31);
    // Beginnings of longer operators have entries of their own, mapped to error, so the greedy
    // scan can pass through "|" to "||" and through ".." to "...". Stopping on such an entry is
    // what raises "Unknown signal."
    EXPECT_EQ(compiler_type::signal_map.match("|"), signal_types::error);
    EXPECT_EQ(compiler_type::signal_map.match(".."), signal_types::error);
    EXPECT_EQ(compiler_type::signal_level_map.match(signal_types::mb), 15);
    EXPECT_FALSE(compiler_type::signal_level_map.contains(signal_types::sb));
    // Looking up a signal without a level throws instead of giving a default, so contains() has to
    // be asked first where an entry may be missing. FAIL() catches the case of no exception.
    try {
        compiler_type::signal_level_map.match(signal_types::slb);
        FAIL();
    } catch (const compile_error& e) {
        EXPECT_STREQ(e.what(), "Compile Error: Undefined Mapping.");
    }
    // Each character that can begin a signal needs an entry by itself, even where it is no
    // complete operator, as with "|". The string has 23 characters, as many as the signals table.
    for (char c : std::string("+-*/%^,.><=&|!()[]{}:?;"))
        EXPECT_TRUE(compiler_type::signal_map.contains(std::string(1, c))) << c;
}

TEST(Vocabulary, SignalDumpTexts) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes are written as numbers to fix the numbering as well as the texts. Different codes may
    // share a text, as 3 and 48 do, so a dump does not identify a signal uniquely. Codes outside
    // the table, 55 and -1, must give an empty text.
    const Case cases[] = {{0, "[endline]"}, {3, "-"},       {24, "||"},    {39, "[call]"}, {40, "[access]"},
                          {46, "[lambda]"}, {47, "*"},       {48, "-"},     {49, "[vardef]"},
                          {52, "[vargs]"},  {53, "="},       {54, "[error]"}, {55, ""},     {-1, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(compiler_type::signal_dump_text(static_cast<signal_types>(c.code)), c.text) << c.code;
}

TEST(Tokens, KindsAndDumps) {
    expr_tree one;
    one.push_root(new token_id("a"));
    expr_list two;
    two.push_back(one);
    // Adds an empty tree beside the one holding a, so the array dump shows both forms of an
    // element.
    two.emplace_back();
    struct Case {
        token_base* token;
        token_types kind;
        bool complete;
        std::string text;
    };
    // The flag is what dump() returns, separate from the text it writes: signals and the bracket
    // lists, for example, write a text but return false.
    const Case cases[] = {
        {new token_endline(7), token_types::endline, false, "< Endline >"},
        {new token_action(action_types::kw_if), token_types::action, false, "< Action >"},
        {new token_signal(signal_types::add), token_types::signal, false, "< Signal = \"+\" >"},
        {new token_id("x"), token_types::id, true, "< ID = \"x\" >"},
        {new token_vargs("v"), token_types::vargs, true, "< Variable Arguments List, ID = \"v\" >"},
        {new token_expand(one), token_types::expand, true,
         "< ExpandExpression = < Tree Node = < ID = \"a\" > > >"},
        {new token_value(qx_impl::any()), token_types::value, true, "< Value = Null>"},
        {new token_literal("t", "s"), token_types::literal, true, "< Literal = \"t\"s >"},
        {new token_sblist(), token_types::sblist, false, "< Small Bracket >"},
        {new token_mblist(), token_types::mblist, false, "< Middle Bracket >"},
        {new token_lblist(), token_types::lblist, false, "< Large Bracket >"},
        {new token_expr(), token_types::expr, true, "< ChildExpression = < Empty Expression > >"},
        {new token_arglist(), token_types::arglist, true, "< ArgumentList = {} >"},
        {new token_array(two), token_types::array, true,
         "< ArrayList = {< ChildExpression: < Tree Node = < ID = \"a\" > > >< ChildExpression: < Empty "
         "Expression > >} >"},
        {new token_parallel(), token_types::parallel, true, "< ParallelList = {} >"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        EXPECT_EQ(c.token->dump(os), c.complete) << c.text;
        EXPECT_EQ(os.str(), c.text);
        EXPECT_EQ(c.token->get_type(), c.kind) << c.text;
        EXPECT_EQ(c.token->type(), c.kind) << c.text;
        EXPECT_EQ(c.token->get_line_num(), c.kind == token_types::endline ? 7u : 1u);
    }
    // These tests do not use the fixture, so they must empty the registry themselves.
    token_base::destroy_all();
}

TEST(Tokens, RegistryAndCollection) {
    // The registry is static, so leftovers of earlier tests are removed before its size is
    // checked.
    token_base::destroy_all();
    qx_impl::any shared = qx_impl::any::make<std::string>("kept");
    token_base* a = new token_value(shared);
    token_base* b = new token_id("b");
    EXPECT_EQ(token_base::gc.size(), 2u);
    EXPECT_EQ(shared.content->refcount, 2);

    // Deleted on its own: leaves the registry, so collection does not free it twice.
    delete b;
    EXPECT_FALSE(token_base::gc.contains(b));

    token_base::release_values();
    // The token has given up its reference but is still registered: releasing values and deleting
    // tokens are separate steps, which lets values go while pointers to tokens remain valid.
    EXPECT_EQ(shared.content->refcount, 1);
    EXPECT_TRUE(token_base::gc.contains(a));
    token_base::destroy_all();
    EXPECT_TRUE(token_base::gc.empty());
}

TEST(Tokens, CollectionRunsDestructors) {
    // A token never placed anywhere still releases its value when collected.
    qx_impl::any shared = qx_impl::any::make<numeric>(1);
    // The pointers are dropped on purpose; the constructor registers each token, and that alone
    // lets destroy_all() find it. The count of 3 is shared plus one reference for each token.
    new token_value(shared);
    new token_value(shared);
    EXPECT_EQ(shared.content->refcount, 3);
    token_base::destroy_all();
    EXPECT_EQ(shared.content->refcount, 1);
}

}  // namespace

}  // namespace lexer_test
