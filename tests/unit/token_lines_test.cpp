// Cutting token sequences into statement lines, and single source lines into
// finished token lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "codegen/method.h"
#include "codegen/translator.h"
#include "compiler/compiler.h"
#include "compiler/token_lines.h"
#include "runtime/context.h"
#include "instance/instance.h"

namespace token_lines_test {

namespace {

using namespace qx;

// A block rule for while that builds no statement. The tests look at how tokens are cut and which
// keywords are recognised, so translate can return null.
class toy_generator final : public method_base {
public:
    method_types get_type() const noexcept override { return method_types::block; }
    statement_types get_target_type() const noexcept override { return statement_types::while_; }
    statement_base* translate(const context_ref&, token_lines&) override { return nullptr; }
};

// Words: "!" and a keyword, "E0" an empty expression token, ";" a semicolon, "." an endline,
// anything else an identifier. Numbers after "@" set the line of the token before.
token_line tokens_of(std::string_view words) {
    token_line out;
    std::istringstream in{std::string(words)};
    for (std::string w; in >> w;) {
        if (w[0] == '@')
            out.back()->line_num = std::stoull(w.substr(1));
        else if (w == "E0")
            out.push_back(new token_expr());
        else if (w == ";")
            out.push_back(new token_signal(signal_types::endline));
        else if (w == ".")
            out.push_back(new token_endline(1));
        else if (w[0] == '!')
            out.push_back(new token_action(compiler_type::action_map.match(w.substr(1))));
        else
            out.push_back(new token_id(w));
    }
    return out;
}

// Names of identifiers, "kw" for keywords, "E" for an expression token ("E0" when its
// tree is empty), ";" for a semicolon, "." and the line number for an endline.
std::string shape(const token_line& line) {
    std::string out;
    for (const token_base* t : line) {
        if (!out.empty()) out += ' ';
        // The casts trust get_type() to match the token's real class, so a new case needs the
        // class that returns that type.
        switch (t->get_type()) {
        case token_types::id: out += static_cast<const token_id*>(t)->id.name; break;
        case token_types::action: out += "kw"; break;
        case token_types::expr: out += static_cast<const token_expr*>(t)->tree.empty() ? "E0" : "E"; break;
        case token_types::endline: out += "." + std::to_string(t->get_line_num()); break;
        case token_types::signal: out += ";"; break;
        default: out += "?"; break;
        }
    }
    return out;
}

// The brackets keep no lines, "", apart from one empty line, "[]".
std::string shape(const token_lines& lines) {
    std::string out;
    for (const auto& line : lines) out += "[" + shape(line) + "]";
    return out;
}

class token_lines_fixture : public ::testing::Test {
protected:
    context_ref ctx;

    void SetUp() override {
        ctx = std::make_shared<context_type>();
        ctx->compiler = std::make_shared<compiler_type>(ctx);
        ctx->instance = std::make_shared<instance_type>(ctx, 64);
        ctx->translator = std::make_shared<translator_type>();
        // The compiler looks up keywords through this field, so it is set before a test cuts
        // anything. The single rule added below makes while the known keyword.
        ctx->compiler->keywords = ctx->translator;
        token_line pattern{new token_action(action_types::kw_while), new token_expr(), new token_endline(0)};
        ctx->translator->add_rule(pattern, new toy_generator());
    }

    // The context holds the compiler and the instance, and each of them refers back to it. Those
    // links are cleared first so that ctx.reset() can let the context go. Parse objects are
    // collected last, once the rules that point at tokens have been given up.
    void TearDown() override {
        ctx->compiler->context.reset();
        ctx->instance->context.reset();
        ctx.reset();
        collect_parse_objects();
    }

    token_base* while_keyword() { return ctx->translator->rules()[0].pattern[0]; }
};

// Each row checks two results: the lines, and the token sequence, which is changed in place.
// Semicolons become endlines with their own line number. In "a ; ; b ." the second one adds no
// line but stays in the sequence, and an unended "b" disappears from both.
TEST_F(token_lines_fixture, statements_become_lines) {
    const struct {
        const char* tokens;
        const char* lines;
        const char* sequence;
    } cases[] = {
        {"a E0 ; @7 b E0 . @7", "[a E0 .7][b E0 .7]", "a E0 .7 b E0 .7"},
        {"; @3 ; @3 . @3", "", ".3 .3 .3"},
        {"a ; @2 ; @2 b . @2", "[a .2][b .2]", "a .2 .2 b .2"},
        {"while x .", "[kw x .1]", "kw x .1"},
        {"x !do while y .", "[x kw kw y .1]", "x kw kw y .1"},  // a keyword ends a run
        {"while x !do while y .", "[kw x kw kw y .1]", "kw x kw kw y .1"},
        {"a . b", "[a .1]", "a .1"},                             // a run that nothing ends is dropped
    };
    for (const auto& c : cases) {
        // Must be a named variable, since its changed contents are compared after the call.
        token_line tokens = tokens_of(c.tokens);
        token_lines lines;
        ctx->compiler->process_token_buff(tokens, lines);
        EXPECT_EQ(shape(lines), c.lines) << c.tokens;
        EXPECT_EQ(shape(tokens), c.sequence) << c.tokens;
    }
}

TEST_F(token_lines_fixture, recognised_keywords_are_the_pattern_tokens) {
    token_line tokens = tokens_of("while x .");
    token_lines lines;
    ctx->compiler->process_token_buff(tokens, lines);
    ASSERT_EQ(lines.size(), 1u);
    // Compares addresses: the identifier is replaced by the rule's own token, not a copy. Writing
    // to that token through a line would therefore change the rule as well.
    EXPECT_EQ(lines[0][0], while_keyword());
}

TEST_F(token_lines_fixture, replaced_semicolons_stay_registered) {
    token_line tokens = tokens_of("a ; b .");
    // Saved before the cut, because position 1 holds a different token afterwards. The old one
    // must remain in the gc set rather than be deleted during the cut.
    token_base* semicolon = tokens[1];
    token_lines lines;
    ctx->compiler->process_token_buff(tokens, lines);
    EXPECT_NE(tokens[1], semicolon);
    EXPECT_TRUE(token_base::gc.contains(semicolon));
}

TEST_F(token_lines_fixture, lines_are_appended_after_existing_ones) {
    token_lines lines;
    token_line first = tokens_of("a .");
    token_line second = tokens_of("b ; c .");
    // Calls the cutter directly with the translator. The second call must leave the first line in
    // place and add two more behind it.
    cut_token_lines(ctx->translator.get(), first, lines);
    cut_token_lines(ctx->translator.get(), second, lines);
    EXPECT_EQ(shape(lines), "[a .1][b .1][c .1]");
}

// --- single source lines ------------------------------------------------------

std::string build(compiler_type& compiler, std::string_view text, std::uint64_t line) {
    token_lines lines;
    try {
        compiler.build_line(compiler_type::char_buff(text.begin(), text.end()), lines, line, charset::utf8);
    } catch (const std::exception& e) {
        // Lines finished before the failure are appended to the message. With none, the text ends
        // in the joining space, as the last expectation below shows.
        return std::string(e.what()) + " " + shape(lines);
    }
    return shape(lines);
}

TEST_F(token_lines_fixture, build_line_gives_finished_lines) {
    // Expressions arrive folded into one token, so "x > 1" is a single E, and the final endline
    // carries the line passed in, 5. Blank text and a lone semicolon give no lines, while a wholly
    // empty buffer raises.
    const struct {
        const char* text;
        const char* lines;
    } cases[] = {
        // The separator's endline was never stamped, so it carries 1.
        {"a = 1; b = 2", "[E .1][E .5]"},
        {"while x > 1", "[kw E .5]"},
        {"   ", ""},
        {";", ""},
        {"", "Compile Error: Received empty character buffer. "},
    };
    for (const auto& c : cases) EXPECT_EQ(build(*ctx->compiler, c.text, 5), c.lines) << c.text;
}

}  // namespace

}  // namespace token_lines_test
