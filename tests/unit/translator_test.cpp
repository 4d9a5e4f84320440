// Grammar matcher, translator, and the statement and generator bases they drive,
// tested with toy rule tables and toy generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/method.h"
#include "compiler/compiler.h"
#include "codegen/translator.h"
#include "runtime/context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "statement/compiled/forms.h"
#include "type_ext/create_context.h"

namespace {

using namespace qx;

// --- tokens -------------------------------------------------------------------

token_base* keyword(std::string_view word) { return new token_action(compiler_type::action_map.match(word)); }

// Words: keywords by name, "E" an expression token, "#name" an identifier, "=" a signal.
token_line tokens_of(std::string_view words) {
    // Words are split on whitespace, so an empty string gives an empty run. No word read by the
    // stream is empty, which is what lets the branches below look at w[0].
    token_line out;
    std::istringstream in{std::string(words)};
    for (std::string w; in >> w;) {
        // The tests run in this order because the last branch takes every other word as a keyword
        // and looks it up in action_map. For example, "while E" gives an action token and an
        // expression token, while "#while E" starts with an identifier spelled "while".
        if (w == "E")
            out.push_back(new token_expr());
        else if (w[0] == '#')
            out.push_back(new token_id(w.substr(1)));
        else if (w == "=")
            out.push_back(new token_signal(signal_types::assign));
        else
            out.push_back(keyword(w));
    }
    return out;
}

// A reduced line whose endline carries line number n.
token_line line_of(std::uint64_t n, std::string_view words) {
    // The endline goes last, where first_line looks for it. With no words the line holds nothing
    // but its endline, which is how the tests build the "Empty input" case.
    token_line out = tokens_of(words);
    out.push_back(new token_endline(n));
    return out;
}

// A rule pattern ends in an endline just like a reduced line does, so both have the same shape
// when they are matched. The number 0 is only a filler.
token_line pattern_of(std::string_view words) { return line_of(0, words); }

// Turns a run back into the notation that tokens_of reads, so a test can compare text instead of
// token pointers. A token of a type not listed here prints as "?", which makes it show up as a
// mismatch.
std::string spelling(const token_line& run) {
    std::string out;
    for (const token_base* t : run) {
        if (!out.empty()) out += ' ';
        switch (t->get_type()) {
        case token_types::action:
            // The map goes from name to code, so the name is found by walking all entries. "class"
            // is left out because it shares its code with "struct": without that test both names
            // would be appended, and "#class #a" could not come out as "struct #a".
            for (const auto& [name, code] : compiler_type::action_map)
                if (code == static_cast<const token_action*>(t)->action && name != "class") out += name;
            break;
        case token_types::id: out += '#' + static_cast<const token_id*>(t)->id.name; break;
        case token_types::expr: out += 'E'; break;
        case token_types::signal: out += '='; break;
        default: out += '?'; break;
        }
    }
    return out;
}

// --- toy statements and generators --------------------------------------------

std::vector<std::string> hook_log;
// Counted up by the destructor of toy_statement. It runs on across tests, so a test that reads it
// has to set it to 0 first.
int statements_destroyed = 0;

// Carries just what outline prints: the kind it was made with, the line, and a body that toy_block
// fills. Running it does nothing.
class toy_statement final : public statement_base {
public:
    statement_types kind;
    statement_list body;

    toy_statement(const context_ref& ctx, std::uint64_t line, statement_types k)
        : statement_base(ctx, line), kind(k) {}
    ~toy_statement() override { ++statements_destroyed; }
    statement_types get_type() const noexcept override { return kind; }
    void bindings(binding_walk& walk) const override { walk.binds_unknown(); }
    void run_impl() override {}
};

// Reads the endline of the first line, so for a block this is the number of the opening line. It
// needs at least one line, and that line must end in an endline.
std::uint64_t first_line(const token_lines& lines) { return lines.front().back()->get_line_num(); }

// Prints each statement as kind@line, with a non-empty body in brackets. For "1:if E", "2:E",
// "3:end" the result is "10@1[1@2]", where 10 and 1 are the values of if_ and expression. An empty
// body prints no brackets, so a block without content looks like a plain line.
std::string outline(const statement_list& list) {
    std::string out;
    for (const statement_base* s : list) {
        if (!out.empty()) out += ' ';
        out += std::to_string(static_cast<int>(s->get_type())) + '@' + std::to_string(s->line_num);
        // The cast gives null for a statement that is not a toy_statement, which is then printed
        // without a body.
        const auto* toy = dynamic_cast<const toy_statement*>(s);
        if (toy && !toy->body.empty()) out += '[' + outline(toy->body) + ']';
    }
    return out;
}

// The count is 1 when no block is open, since the global scope is on the stack too.
std::size_t scope_depth(const context_ref& ctx) { return ctx->instance->scopes.own_stack().size(); }

// Makes one statement of a fixed kind for a matched line. Its preprocess leaves traces in hook_log
// and in the compile-time scope, so tests can tell whether, when and at what depth the translator
// called it.
class toy_line : public method_base {
public:
    explicit toy_line(statement_types target, method_types kind = method_types::single)
        : target(target), kind(kind) {}
    method_types get_type() const noexcept override { return kind; }
    statement_types get_target_type() const noexcept override { return target; }
    // Records the line and the depth of the compile-time scopes, and binds a name
    // for the line in the innermost one.
    void preprocess(const context_ref& ctx, token_lines& lines) override {
        const std::uint64_t n = first_line(lines);
        hook_log.push_back("pre " + std::to_string(n) + " depth " + std::to_string(scope_depth(ctx)));
        // The names collected by toy_block::postprocess come from here, so the "post" entry shows
        // which lines were preprocessed in that scope.
        ctx->instance->scopes.add_var_no_return("L" + std::to_string(n), any(), true);
    }
    statement_base* translate(const context_ref& ctx, token_lines& lines) override {
        return new toy_statement(ctx, first_line(lines), target);
    }

private:
    statement_types target;
    method_types kind;
};

// Translates its body by calling the translator again in nested mode, which is how blocks inside
// blocks come out as nested statement lists.
class toy_block : public toy_line {
public:
    explicit toy_block(statement_types target) : toy_line(target, method_types::block) {}
    statement_base* translate(const context_ref& ctx, token_lines& lines) override {
        auto* s = new toy_statement(ctx, first_line(lines), get_target_type());
        // The first line is the opener and is skipped, as translating it again would open the same
        // block once more. The closing line is not among the lines received; if it were, the
        // nested call would report it as a hanging end.
        token_lines body(lines.begin() + 1, lines.end());
        // Passing false selects nested mode: the body lines are already reduced, and their
        // preprocess hooks must not run a second time.
        ctx->translator->translate(ctx, body, s->body, false);
        return s;
    }
    // Records the names that the block's compile-time scope held.
    void postprocess(const context_ref&, domain_type& scope) override {
        // The names are sorted so that the log entry does not depend on the order in which the
        // scope lists its entries.
        std::vector<std::string> names;
        for (const auto& entry : scope.entries()) names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        std::string text = "post";
        for (const auto& n : names) text += ' ' + n;
        hook_log.push_back(text);
    }
};

// Translates the body before it throws, so an error in the body comes out first, at its own line.
// Only a block with a good body reaches the throw, and that error belongs to the block as a whole.
class toy_failing_block final : public toy_block {
public:
    toy_failing_block() : toy_block(statement_types::try_) {}
    statement_base* translate(const context_ref& ctx, token_lines& lines) override {
        toy_block::translate(ctx, lines);
        throw compile_error("Broken block.");
    }
};

// A closing line that has a say in how its block ends. It accepts only an opener that targets
// loop, then lets that opener build the statement, so "loop ... until E" gives the same statement
// as "loop ... end". The closing line itself is ignored here.
class toy_until final : public method_end {
public:
    statement_base* translate_end(method_base* opener, const context_ref& ctx, token_lines& lines,
                                  token_line&) override {
        if (opener->get_target_type() != statement_types::loop)
            throw compile_error("Use until in non-loop statement.");
        return opener->translate(ctx, lines);
    }
};

// Matches and preprocesses like an ordinary line but fails in translate, with an error that has no
// position yet. Tests use it to see which line the translator adds.
class toy_failing final : public toy_line {
public:
    toy_failing() : toy_line(statement_types::throw_) {}
    statement_base* translate(const context_ref&, token_lines&) override { throw runtime_error("boom"); }
};

// Returns no statement. The translator then appends nothing to the list, so "1:break", "2:E" gives
// just "1@2".
class toy_silent final : public toy_line {
public:
    toy_silent() : toy_line(statement_types::break_) {}
    statement_base* translate(const context_ref&, token_lines&) override { return nullptr; }
};

// Its translate is called while the lines are still being scanned, and the "now" entry records
// that moment. It inherits the preprocess of toy_line, so a "pre" entry for its line would show
// that the hook had been called.
class toy_immediate final : public toy_line {
public:
    toy_immediate() : toy_line(statement_types::package, method_types::immediate) {}
    statement_base* translate(const context_ref& ctx, token_lines& lines) override {
        hook_log.push_back("now " + std::to_string(first_line(lines)));
        return toy_line::translate(ctx, lines);
    }
};

// --- fixture ------------------------------------------------------------------

class translator_fixture : public ::testing::Test {
protected:
    context_ref ctx;

    // The log is shared by all tests in this program and has to be emptied here, or entries of an
    // earlier test would end up in the comparisons.
    void SetUp() override {
        hook_log.clear();
        ctx = std::make_shared<context_type>();
        ctx->compiler = std::make_shared<compiler_type>(ctx);
        ctx->instance = std::make_shared<instance_type>(ctx, 64);
        ctx->translator = std::make_shared<translator_type>();
        // The compiler looks for keywords in the same rule table that the translator matches
        // against, so rules added through add count for both.
        ctx->compiler->keywords = ctx->translator;
        ctx->file_name = "toy.qx";
        for (int i = 1; i <= 9; ++i) ctx->source_lines.push_back("source " + std::to_string(i));
    }

    // The compiler and the instance were both made with the context that holds them. Their links
    // back to it are dropped before the fixture's own reference, so that they do not keep it
    // alive. The parse objects go last.
    void TearDown() override {
        ctx->compiler->context.reset();
        ctx->instance->context.reset();
        ctx.reset();
        collect_parse_objects();
    }

    translator_type& grammar() { return *ctx->translator; }

    // The generator is handed over as a bare pointer and never deleted by the tests. It is
    // recorded in method_base::gc on construction and goes with collect_parse_objects.
    void add(std::string_view pattern, method_base* generator) { grammar().add_rule(pattern_of(pattern), generator); }

    // A small language in the shape of the real one.
    void add_toy_rules() {
        // The order matters: match_selects_the_only_fitting_rule finds generators by their index,
        // from 0 for this rule to 22 for the plain "return". Inserting or moving a rule shifts
        // those indexes.
        add("E", new toy_line(statement_types::expression));
        add("package E", new toy_immediate());
        add("end", new method_end());
        add("block", new toy_block(statement_types::block));
        add("if E", new toy_block(statement_types::if_));
        add("else", new toy_line(statement_types::else_));
        add("while E", new toy_block(statement_types::while_));
        add("loop", new toy_block(statement_types::loop));
        add("until E", new toy_until());
        add("throw E", new toy_failing());
        add("try", new toy_failing_block());
        add("break", new toy_silent());
        add("continue", new toy_line(statement_types::continue_));
        // The same pattern is added twice on purpose. Both rules fit "for E", which gives the
        // tests their ambiguous line.
        add("for E", new toy_line(statement_types::for_));
        add("for E", new toy_line(statement_types::for_));
        add("foreach E in E", new toy_block(statement_types::foreach));
        add("foreach E in E do E", new toy_line(statement_types::foreach));
        add("function E", new toy_block(statement_types::function));
        add("function E override", new toy_block(statement_types::function));
        add("struct E", new toy_block(statement_types::struct_));
        add("struct E extends E", new toy_block(statement_types::struct_));
        add("return E", new toy_line(statement_types::return_));
        add("return", new toy_line(statement_types::return_));
    }

    // Translates reduced lines given as "line number: words" entries.
    std::string run_nested(const std::vector<std::string>& program) {
        token_lines lines;
        for (const auto& entry : program) {
            const auto colon = entry.find(':');
            lines.push_back(line_of(std::stoull(entry.substr(0, colon)), entry.substr(colon + 1)));
        }
        statement_list out;
        try {
            grammar().translate(ctx, lines, out, false);
        } catch (const std::exception& e) {
            // The error text is returned in place of the outline, so one table column can hold
            // either result. Statements made before the error are not shown.
            return e.what();
        }
        return outline(out);
    }
};

// --- keyword recognition --------------------------------------------------------

TEST_F(translator_fixture, keywords_are_recognised_only_where_a_rule_expects_them) {
    add_toy_rules();
    // These runs come from tokens_of and have no endline. A "#" marks an identifier before
    // matching; in the expected text a word without it has been turned into a keyword.
    const struct {
        const char* run;
        const char* expected;
    } cases[] = {
        {"#end = E", "#end = E"},                            // rule "end" needs the run to stop after it
        {"#end", "end"},
        {"#else", "else"},
        {"#else #y", "#else #y"},                            // no rule fits: an expression line
        {"#foreach #x #in #list", "foreach #x in #list"},    // the do form does not fit without do
        {"#foreach #x #in #l #do #f", "foreach #x in #l do #f"},
        {"#while #x", "while #x"},
        {"#while", "#while"},                                // an expression position needs a token
        {"#function #f #override", "function #f override"},
        {"#class #a #extends #b", "struct #a extends #b"},
        {"#return", "return"},
        {"#x #while", "#x #while"},                          // a keyword only leads its statement
        {"#if #in", "if #in"},
        {"while #x", "while #x"},                            // keyword tokens already there stay
    };
    // match_keywords changes the run in place, so each case builds its own.
    for (const auto& c : cases) {
        token_line run = tokens_of(c.run);
        grammar().match_keywords(run);
        EXPECT_EQ(spelling(run), c.expected) << c.run;
    }
}

// Compares token addresses, not spelling: a recognised identifier is replaced by the token object
// from the rule's pattern. Those tokens are therefore shared between the rule table and the lines
// and must not be changed through a line.
TEST_F(translator_fixture, recognised_keywords_are_the_rules_own_tokens) {
    add("while E", new toy_block(statement_types::while_));
    token_line run = tokens_of("#while #x");
    grammar().match_keywords(run);
    EXPECT_EQ(run[0], grammar().rules()[0].pattern[0]);
}

// --- generator selection --------------------------------------------------------

TEST_F(translator_fixture, match_selects_the_only_fitting_rule) {
    add_toy_rules();
    const auto& rules = grammar().rules();
    // Generators are compared by address, since rules 17 and 18 target the same statement kind and
    // their results would look alike. The longer line must not be taken by the shorter rule
    // "function E", nor the other way round.
    EXPECT_EQ(grammar().match(line_of(1, "E")), rules[0].generator);
    EXPECT_EQ(grammar().match(line_of(1, "function E override")), rules[18].generator);
    EXPECT_EQ(grammar().match(line_of(1, "function E")), rules[17].generator);
    EXPECT_EQ(grammar().match(line_of(1, "struct E extends E")), rules[20].generator);
    EXPECT_EQ(grammar().match(line_of(1, "return")), rules[22].generator);

    // The cases cover a line with only an endline, a keyword that no rule uses, a second
    // expression, a missing expression, and a line that two rules fit.
    const struct {
        const char* line;
        const char* error;
    } failures[] = {
        {"", "Compile Error: Empty input when matching grammar."},
        {"as E", "Compile Error: Unknown grammar."},
        {"E E", "Compile Error: Unknown grammar."},
        {"while", "Compile Error: Unknown grammar."},
        {"for E", "Compile Error: Ambiguous grammar."},
    };
    for (const auto& f : failures) {
        try {
            grammar().match(line_of(1, f.line));
            // Reached only if match returns without throwing, so a line that is accepted by
            // mistake does not pass unnoticed.
            ADD_FAILURE() << f.line;
        } catch (const compile_error& e) {
            EXPECT_STREQ(e.what(), f.error) << f.line;
        }
    }
}

// --- translation (nested mode) ----------------------------------------------------

std::string positioned(int line, const std::string& message) {
    return "File \"toy.qx\", line " + std::to_string(line) + ": " + message + "\n>\tsource " +
           std::to_string(line) + "\n";
}

TEST_F(translator_fixture, blocks_and_lines_become_statements) {
    add_toy_rules();
    // The numbers before "@" are statement_types values, such as 1 for expression, 5 for block and
    // 15 for while. In the if case, else is an ordinary line for the toy rules, so it stays in the
    // body as 11@3 and does not split it.
    const struct {
        std::vector<std::string> program;
        std::string expected;
    } cases[] = {
        {{"1:E", "2:E"}, "1@1 1@2"},
        {{"1:if E", "2:E", "3:else", "4:E", "5:end"}, "10@1[1@2 11@3 1@4]"},
        {{"1:while E", "2:if E", "3:E", "4:end", "5:end", "6:E"}, "15@1[10@2[1@3]] 1@6"},
        {{"1:loop", "2:E", "3:until E"}, "17@1[1@2]"},
        {{"3:E", "7:E"}, "1@3 1@7"},  // a line's number is its endline's
        {{"1:break", "2:E"}, "1@2"},  // no statement, nothing appended
        {{"1:block", "2:package E", "3:E", "4:end"}, "5@1[1@3]"},
        {{"1:block", "2:end", "3:block", "4:end"}, "5@1 5@3"},
        {{"1:foreach E in E do E"}, "19@1"},
        {{"1:E", "2:while E", "3:loop", "4:E", "5:until E", "6:end"}, "1@1 15@2[17@3[1@4]]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_nested(c.program), c.expected) << c.program.front();
    }
}

TEST_F(translator_fixture, translation_errors_name_their_line) {
    add_toy_rules();
    // The line fits this rule, so matching succeeds. The failure comes afterwards, because the
    // translator has no way to handle the kind none.
    add("catch E", new toy_line(statement_types::catch_, method_types::none));
    const struct {
        std::vector<std::string> program;
        std::string expected;
    } cases[] = {
        {{"1:end"}, positioned(1, "Compile Error: Hanging end statement.")},
        {{"1:E", "2:until E"}, positioned(2, "Compile Error: Hanging end statement.")},
        {{"1:E", "2:as E"}, positioned(2, "Compile Error: Unknown grammar.")},
        {{"1:catch E"}, positioned(1, "Compile Error: Null type of grammar.")},
        {{"1:for E"}, positioned(1, "Compile Error: Ambiguous grammar.")},
        {{"1:E", "2:"}, positioned(2, "Compile Error: Empty input when matching grammar.")},
        // An error inside a block's body names the body line, once.
        {{"1:block", "2:E", "3:throw E", "4:end"}, positioned(3, "Runtime Error: boom")},
        {{"1:while E", "2:if E", "3:throw E", "4:end", "5:end"}, positioned(3, "Runtime Error: boom")},
        // A block that fails as a whole is reported at its opening line.
        {{"1:E", "2:try", "3:E", "4:end"}, positioned(2, "Compile Error: Broken block.")},
        {{"1:while E", "2:E", "3:until E"}, positioned(1, "Compile Error: Use until in non-loop statement.")},
        // A nested block's failure names the nested block's opening line.
        {{"1:block", "2:E", "3:try", "4:end", "5:end"}, positioned(3, "Compile Error: Broken block.")},
        // Beyond the source text the position keeps its number with an empty source line.
        {{"12:throw E"}, "File \"toy.qx\", line 12: Runtime Error: boom\n>\t\n"},
        // Not positioned: raised after the last line.
        {{"1:block", "2:E"}, "Compile Error: Lack of the \"end\" signal."},
        {{"1:while E", "2:block", "3:end"}, "Compile Error: Lack of the \"end\" signal."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_nested(c.program), c.expected) << c.program.front() << " / " << c.program.back();
    }
}

// Only the immediate line leaves a trace, "now 3", because its translate is called in both modes.
// No "pre" or "post" entry appears and no scope stays open.
TEST_F(translator_fixture, nested_mode_runs_no_compile_time_hooks) {
    add_toy_rules();
    EXPECT_EQ(run_nested({"1:block", "2:E", "3:package E", "4:end"}), "5@1[1@2]");
    EXPECT_EQ(hook_log, std::vector<std::string>{"now 3"});
    EXPECT_EQ(scope_depth(ctx), 1u);
}

TEST_F(translator_fixture, statements_made_before_a_failure_stay_in_the_list) {
    add_toy_rules();
    token_lines lines{line_of(1, "E"), line_of(2, "E"), line_of(3, "end")};
    statement_list out;
    EXPECT_THROW(grammar().translate(ctx, lines, out, false), exception);
    EXPECT_EQ(outline(out), "1@1 1@2");
}

TEST_F(translator_fixture, the_callers_lines_are_not_changed) {
    add_toy_rules();
    token_lines lines{line_of(1, "block"), line_of(2, "E"), line_of(3, "end")};
    // The copy holds the same token pointers as the original. The comparison finds lines or tokens
    // that were added, removed or replaced, but not a change made inside a token object.
    const token_lines before = lines;
    statement_list out;
    grammar().translate(ctx, lines, out, false);
    EXPECT_EQ(lines, before);
}

// --- translation (raw mode, through the lexer and the parser) ------------------------

class raw_translator : public translator_fixture {
protected:
    // Lexes, cuts and translates a whole program text.
    std::string compile(const std::string& text) {
        // The numbered placeholder texts must go, since errors in this mode quote the source lines
        // of the program that is being compiled.
        ctx->source_lines.clear();
        compiler_type& compiler = *ctx->compiler;
        token_line tokens;
        // Lexing and cutting into lines happen outside the try block, so an error from them would
        // leave compile as an exception. Errors returned as text are those raised by the
        // translator call, including those of parsing an expression.
        compiler.translate_into_tokens(compiler_type::char_buff(text.begin(), text.end()), tokens, charset::utf8, ctx.get());
        token_lines lines;
        compiler.process_token_buff(tokens, lines);
        statement_list out;
        try {
            // True selects raw mode: keywords are still identifiers and expressions are still
            // loose tokens, and the preprocess and postprocess hooks run.
            grammar().translate(ctx, lines, out, true);
        } catch (const std::exception& e) {
            return e.what();
        }
        return outline(out);
    }
};

TEST_F(raw_translator, each_block_has_a_compile_time_scope_while_it_is_open) {
    add_toy_rules();
    EXPECT_EQ(compile("block\ncontinue\nblock\ncontinue\nend\ncontinue\nend\ncontinue\n"),
              "5@1[21@2 5@3[21@4] 21@6] 21@8");
    // A block's scope opens before its opening line is preprocessed and closes at its end line. L3
    // and L4 therefore belong to the inner block, and the outer one holds L1, L2 and L6. Each line
    // is preprocessed once, although inner lines pass through the nested translator again.
    EXPECT_EQ(hook_log, (std::vector<std::string>{"pre 1 depth 2", "pre 2 depth 2", "pre 3 depth 3",
                                                  "pre 4 depth 3", "post L3 L4", "pre 6 depth 2", "post L1 L2 L6",
                                                  "pre 8 depth 1"}));
    domain_manager& scopes = ctx->instance->scopes;
    // After the last end, only the global scope may be left. L8 was bound at the top and is found
    // there, while L1 went away with its block.
    EXPECT_EQ(scopes.own_stack().size(), 1u);
    EXPECT_EQ(ctx->compiler->names.count(), 1u);
    EXPECT_TRUE(scopes.global().contains("L8"));
    EXPECT_FALSE(scopes.global().contains("L1"));
}

TEST_F(raw_translator, an_immediate_line_inside_a_block_is_neither_preprocessed_nor_collected) {
    add_toy_rules();
    EXPECT_EQ(compile("block\npackage p\ncontinue\nend\n"), "5@1[21@3]");
    EXPECT_EQ(hook_log, (std::vector<std::string>{"pre 1 depth 2", "now 2", "pre 3 depth 2", "post L1 L3"}));
}

TEST_F(raw_translator, keywords_are_found_in_context) {
    add_toy_rules();
    // In "end = 5" the word does not end a statement, so it remains a name in an expression. A
    // semicolon separates statements without starting a new source line, which is why "a = 1; b =
    // 2" gives 1@1 twice.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"while x\ny = 1\nend\n", "15@1[1@2]"},
        {"end = 5\n", "1@1"},
        {"a = 1; b = 2\nc\n", "1@1 1@1 1@2"},
        {"loop\nx\nuntil x > 1\n", "17@1[1@2]"},
        {"foreach x in list\ncontinue\nend\n", "19@1[21@2]"},
        {"function f override\nend\n", "23@1"},
    };
    for (const auto& c : cases) EXPECT_EQ(compile(c.text), c.expected) << c.text;
}

TEST_F(raw_translator, errors_name_the_line_and_its_source_text) {
    add_toy_rules();
    EXPECT_EQ(compile("x = 1\nend\n"), "File \"toy.qx\", line 2: Compile Error: Hanging end statement.\n>\tend\n");
    EXPECT_EQ(compile("x\nthrow y\n"), "File \"toy.qx\", line 2: Runtime Error: boom\n>\tthrow y\n");
    EXPECT_EQ(compile("try\nx\nend\n"), "File \"toy.qx\", line 1: Compile Error: Broken block.\n>\ttry\n");
    const std::string bad_bracket = compile("x\ny = (1\n");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The parser's own wording after the prefix is left open.
    EXPECT_EQ(bad_bracket.rfind("File \"toy.qx\", line 2: Compile Error: ", 0), 0u) << bad_bracket;
    EXPECT_EQ(compile("block\nx\n"), "Compile Error: Lack of the \"end\" signal.");
}

// --- statement base -------------------------------------------------------------

class throwing_statement final : public statement_base {
public:
    // Selects what run_impl raises after it has logged its run: an error without a position, one
    // that already has a position, a script's own error, or nothing.
    enum class what { runtime, positioned, script, none };
    what raise;
    throwing_statement(const context_ref& ctx, std::uint64_t line, what w) : statement_base(ctx, line), raise(w) {}
    statement_types get_type() const noexcept override { return statement_types::throw_; }
    void bindings(binding_walk& walk) const override { walk.binds_unknown(); }
    void run_impl() override {
        hook_log.push_back("run " + std::to_string(line_num));
        switch (raise) {
        case what::runtime: throw runtime_error("bad");
        case what::positioned: throw exception(9, "other.qx", "elsewhere", "Runtime Error: kept");
        case what::script: throw lang_error("script");
        case what::none: break;
        }
    }
};

class stepping_statement final : public statement_base {
public:
    using statement_base::statement_base;
    statement_types get_type() const noexcept override { return statement_types::expression; }
    void bindings(binding_walk& walk) const override { walk.binds_unknown(); }
    void run_impl() override {
        // The step comes before the log entry, so the log shows the hook's "step" ahead of the
        // statement's "run".
        debugger_step();
        hook_log.push_back("run " + std::to_string(line_num));
    }
};

class flag_statement final : public statement_base {
public:
    // A pointer to member picks which flag of the instance is set, so one class serves for return,
    // break and continue. The statement type stays break_ in each case.
    bool instance_type::*flag;
    flag_statement(const context_ref& ctx, std::uint64_t line, bool instance_type::*f)
        : statement_base(ctx, line), flag(f) {}
    statement_types get_type() const noexcept override { return statement_types::break_; }
    void bindings(binding_walk& walk) const override { walk.binds_unknown(); }
    void run_impl() override {
        hook_log.push_back("run " + std::to_string(line_num));
        (*context->instance).*flag = true;
    }
};

TEST_F(translator_fixture, running_a_statement_positions_standard_errors_only) {
    using w = throwing_statement::what;
    auto* plain = new throwing_statement(ctx, 2, w::runtime);
    try {
        // The tests call run, not run_impl: run is the layer that adds file, line and source text
        // to an error from run_impl.
        plain->run();
        ADD_FAILURE();
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), positioned(2, "Runtime Error: bad").c_str());
    }
    auto* kept = new throwing_statement(ctx, 2, w::positioned);
    try {
        kept->run();
        ADD_FAILURE();
    } catch (const exception& e) {
        EXPECT_EQ(e.line, 9u);
        EXPECT_EQ(e.file, "other.qx");
    }
    auto* script = new throwing_statement(ctx, 2, w::script);
    // A script's own error has to pass through with its type unchanged, so that it is not turned
    // into a positioned exception on the way.
    EXPECT_THROW(script->run(), lang_error);
}

int interrupts = 0;

TEST_F(translator_fixture, running_polls_the_process_events_first) {
    // The chain has no removal: the handler is added once per process, and answers
    // only while this test runs.
    static bool active = false;
    // The comma expression adds the handler and then yields true. As the initializer of a static
    // it runs once, even if the test is repeated in the same process. The lambda needs no capture,
    // because both variables it uses have static storage.
    static const bool added = (current_process->sigint_handlers.push_front([](void*) {
                                   if (!active) return false;
                                   ++interrupts;
                                   hook_log.push_back("interrupt");
                                   return true;
                               }),
                               true);
    (void)added;
    interrupts = 0;
    active = true;
    // The flag is set by hand in place of a real signal. The first run handles it and clears it,
    // so the second run logs no further "interrupt".
    current_process->is_sigint_raised = true;
    auto* s = new throwing_statement(ctx, 1, throwing_statement::what::none);
    s->run();
    s->run();
    active = false;
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(hook_log, (std::vector<std::string>{"interrupt", "run 1", "run 1"}));
}

TEST_F(translator_fixture, a_statement_list_stops_at_a_set_flag_and_leaves_it_set) {
    for (auto flag : {&instance_type::return_flag, &instance_type::break_flag, &instance_type::continue_flag}) {
        hook_log.clear();
        instance_type& inst = *ctx->instance;
        // All three flags are cleared on each pass, because run_statements leaves the flag set and
        // the next pass would otherwise stop at its first statement.
        inst.return_flag = inst.break_flag = inst.continue_flag = false;
        statement_list list{new throwing_statement(ctx, 1, throwing_statement::what::none),
                            new flag_statement(ctx, 2, flag),
                            new throwing_statement(ctx, 3, throwing_statement::what::none)};
        run_statements(list, inst);
        EXPECT_EQ(hook_log, (std::vector<std::string>{"run 1", "run 2"}));
        EXPECT_TRUE(inst.*flag);
    }
}

TEST_F(translator_fixture, a_statement_list_positions_errors_at_the_failing_statement) {
    statement_list list{new throwing_statement(ctx, 1, throwing_statement::what::none),
                        new throwing_statement(ctx, 3, throwing_statement::what::runtime)};
    try {
        run_statements(list, *ctx->instance);
        ADD_FAILURE();
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), positioned(3, "Runtime Error: bad").c_str());
    }
    statement_list scripted{new throwing_statement(ctx, 4, throwing_statement::what::script)};
    EXPECT_THROW(run_statements(scripted, *ctx->instance), lang_error);
}

TEST_F(translator_fixture, the_debugger_sees_each_statement_before_it_runs) {
    auto* s = new stepping_statement(ctx, 6);
    s->run();
    EXPECT_EQ(hook_log, (std::vector<std::string>{"step 6", "run 6"}));
}

// Loops, conditions and lines run compiled call the hook with the statements the
// tree walk gives it, in the same order; with the hook disarmed neither calls it.
TEST(step_hook, compiled_statements_call_it_as_the_tree_walk_does) {
    // The script covers a for loop, both branches of an if, a while loop and indexed access. t
    // goes from 0 to 2 in the first pass, through 3 back to 2 in the second, and through 4 to 3 in
    // the third. a[0] stays 0, so the final sum is 3.
    const char* text = "var t = 0\nvar a = {0, 0}\nfor i = 0, i < 3, ++i\n    t = t + i\n    if t > 1\n"
                       "        t = t - 1\n    else\n        a[0] = t\n    end\n    while t < 2\n        t += 1\n"
                       "    end\nend\nt = t + a[0]\n";
    auto steps = [&](bool tree_walk, bool armed) {
        hook_log.clear();
        // Both switches outlive the context made below, so they are put back before the lambda
        // returns. Other tests here count on the hook being armed.
        compiled::force_tree_walk(tree_walk);
        step_hook_armed.store(armed);
        std::shared_ptr<context_type> c = create_context({});
        std::istringstream in(text);
        c->instance->compile(in);
        std::vector<std::string> seen;
        c->instance->interpret();
        for (const std::string& h : hook_log) seen.push_back(h);
        compiled::force_tree_walk(false);
        step_hook_armed.store(true);
        // The result is checked in all four combinations, so a matching step order cannot hide a
        // wrong calculation.
        EXPECT_EQ(c->instance->scopes.get_var("t").to_string(), "3");
        collect_garbage(c);
        return seen;
    };
    const std::vector<std::string> walked = steps(true, true);
    EXPECT_EQ(steps(false, true), walked);
    // Two empty logs would also be equal. The lower bound makes sure that the comparison above had
    // steps to compare.
    EXPECT_GT(walked.size(), 10u);
    EXPECT_TRUE(steps(false, false).empty());
    EXPECT_TRUE(steps(true, false).empty());
}

TEST_F(translator_fixture, source_getters_never_fail) {
    ctx->package_name = "pkg";
    for (std::uint64_t line : {0u, 10u}) {
        // These statements live on the stack. Their destructor takes them out of the registry at
        // the end of each pass, so the later collection does not try to delete them.
        toy_statement s(ctx, line, statement_types::expression);
        EXPECT_EQ(s.get_raw_code(), "");
    }
    auto* s = new toy_statement(ctx, 4, statement_types::expression);
    EXPECT_EQ(s->get_raw_code(), "source 4");
    EXPECT_EQ(s->get_file_path(), "toy.qx");
    EXPECT_EQ(s->get_package_name(), "pkg");
    std::ostringstream os;
    s->dump(os);
    EXPECT_EQ(os.str(), "<statement>\n");
}

// --- registries and garbage collection ---------------------------------------------

TEST_F(translator_fixture, registries_record_and_forget_their_objects) {
    // Clears out whatever was registered before, so that the empty checks at the end speak only of
    // the two objects made here.
    collect_parse_objects();
    auto* s = new toy_statement(ctx, 1, statement_types::expression);
    auto* g = new toy_line(statement_types::expression);
    EXPECT_TRUE(statement_base::gc.contains(s));
    EXPECT_TRUE(method_base::gc.contains(g));
    delete s;
    delete g;
    EXPECT_TRUE(statement_base::gc.empty());
    EXPECT_TRUE(method_base::gc.empty());
}

// Records whether a statement still exists when the value holding it goes.
struct probe_guard {
    // Shared with the test, so the answer can still be read after the guard is gone.
    std::shared_ptr<bool> seen;
    statement_base* watched;
    ~probe_guard() { *seen = statement_base::gc.contains(watched); }
};

TEST_F(translator_fixture, collection_runs_destructors_after_releasing_token_values) {
    collect_parse_objects();
    statements_destroyed = 0;
    auto* s = new toy_statement(ctx, 1, statement_types::expression);
    auto seen = std::make_shared<bool>(false);
    {
        // The temporary guard also writes to seen as it goes, while the statement exists. The copy
        // kept by the token goes later, during collection, and its write is the one that remains:
        // false if the statement had been deleted first.
        auto guard = std::make_shared<probe_guard>(probe_guard{seen, s});
        // The token is left to its registry. Once this block ends, its value holds the last
        // reference to the guard, so releasing the value runs the guard's destructor.
        new token_value(any(guard));
    }
    new toy_line(statement_types::expression);
    collect_parse_objects();
    EXPECT_TRUE(*seen);  // the value went while the statement still existed
    EXPECT_EQ(statements_destroyed, 1);
    EXPECT_TRUE(statement_base::gc.empty());
    EXPECT_TRUE(method_base::gc.empty());
    EXPECT_TRUE(token_base::gc.empty());
}

}  // namespace

// The debugger program's hook, as the debugger build of the core calls it.
void qx_debugger_step_callback(qx::statement_base* statement) {
    // Defined outside the unnamed namespace, because the core has to link to it. It can still use
    // hook_log, which is visible in the rest of this source.
    hook_log.push_back("step " + std::to_string(statement->line_num));
}
