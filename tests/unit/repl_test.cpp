// The interactive front end fed line by line: what each line prints or raises, the
// commands, the state kept between lines and after errors, and the argument array.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "instance/cmd_args.h"
#include "instance/eval.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "instance/repl.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"

namespace repl_test {

namespace {

using qx::any;

// A line and what it prints; an error's text follows "error: ".
struct step {
    std::string line;
    std::string out;
};

class ReplTest : public ::testing::Test {
protected:
    // Exits and interrupts reach this process context's handlers, which record
    // them and stop the chain before the default handler ends the process.
    qx::process_context process;
    qx::process_context* saved = qx::current_process;
    std::vector<std::int64_t> exits;
    int interrupts = 0;
    std::shared_ptr<qx::context_type> ctx;
    std::unique_ptr<qx::repl> repl;

    void SetUp() override {
        qx::current_process = &process;
        process.on_exit_handlers.push_front([this](void* code) {
            exits.push_back(*static_cast<std::int32_t*>(code));
            return true;
        });
        process.sigint_handlers.push_front([this](void* arg) {
            EXPECT_EQ(*static_cast<std::uint64_t*>(arg), 0u);
            ++interrupts;
            return true;
        });
        ctx = qx::create_context({});
        repl = std::make_unique<qx::repl>(ctx);
    }
    void TearDown() override {
        repl.reset();
        qx::collect_garbage(ctx);
        qx::current_process = saved;
    }

    qx::domain_manager& scopes() { return ctx->instance->scopes; }

    std::string feed(const std::string& line) {
        std::string error;
        ::testing::internal::CaptureStdout();
        try {
            repl->exec(line);
        } catch (const std::exception& e) {
            error = std::string("error: ") + e.what();
        } catch (const qx::lang_error& e) {
            error = "lang_error: " + e.message;
        }
        return ::testing::internal::GetCapturedStdout() + error;
    }
    void transcript(const std::vector<step>& steps) {
        for (const step& s : steps) EXPECT_EQ(feed(s.line), s.out) << s.line;
    }
    std::string value_of(const std::string& expr) { return qx::eval(ctx, expr).to_string(); }
    // The front end's own error at the line-th line it received.
    static std::string positioned(std::uint64_t line, const std::string& message, const std::string& code) {
        return "error: " + qx::exception(line, "<REPL_ENV>", code, message).text;
    }
};

TEST_F(ReplTest, StartsWithItsFileNameAndQuit) {
    EXPECT_EQ(ctx->file_name, "<REPL_ENV>");
    EXPECT_FALSE(ctx->compiler->ignore_constant_lines);
    EXPECT_EQ(repl->encoding, qx::charset::utf8);
    EXPECT_TRUE(repl->echo);
    EXPECT_GE(repl->block_stack.capacity(), 64u);
    EXPECT_TRUE(scopes().builtin_names().contains("quit"));
    ASSERT_NE(scopes().global().find("quit"), nullptr);
    EXPECT_EQ(scopes().get_var("quit").content->protect_level, 1);

    // A second front end on the same context finds quit there already.
    try {
        qx::repl again(ctx);
        ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Runtime Error: Target domain exist variable \"quit\".");
    }
}

TEST_F(ReplTest, LinesPrintExpressionValues) {
    transcript({
        {"1 + 2", "Result: 3\n"},
        {"   ", ""},
        {"  # a comment", ""},
        {"var a = 1", ""},
        {"a + 1", "Result: 2\n"},
        {"a = 5", "Result: 5\n"},
        {"\"x\" + a", "Result: x5\n"},
    });
    EXPECT_EQ(repl->line_num, 7u);
    // Blank lines are not recorded; comments are, as empty lines.
    const std::deque<std::string> recorded = {"1 + 2", "", "var a = 1", "a + 1", "a = 5", "\"x\" + a"};
    EXPECT_EQ(ctx->source_lines, recorded);

    repl->echo = false;
    transcript({{"a = 6", ""}, {"1 + 2", ""}});
    EXPECT_EQ(value_of("a"), "6");
}

// Names a line declares while it compiles do not keep a later line from declaring them again.
TEST_F(ReplTest, LinesMayDeclareTheSameNamesAgain) {
    transcript({
        {"var x = no_such_name", positioned(1, "Runtime Error: Use of undefined variable \"no_such_name\".",
                                            "var x = no_such_name")},
        {"var x = 3", ""},
        {"x", "Result: 3\n"},
    });
}

TEST_F(ReplTest, BlocksRunAtTheirEndLine) {
    transcript({
        {"var i = 0", ""},
        {"while i < 3", ""},
        {"i = i + 1", ""},
        {"if i == 2", ""},
        {"i = i + 0", ""},
        {"end", ""},
    });
    EXPECT_EQ(value_of("i"), "0");
    EXPECT_EQ(repl->block_stack.size(), 1u);
    EXPECT_EQ(scopes().active().size(), 2u);  // the while block's compile-time scope
    transcript({{"end", ""}, {"i", "Result: 3\n"}});
    EXPECT_TRUE(repl->block_stack.empty());
    EXPECT_TRUE(repl->pending_lines.empty());
    EXPECT_EQ(scopes().active().size(), 1u);
}

// The lines of a block keep the compile-time names of the block until it closes.
TEST_F(ReplTest, BlockLinesSeeTheirBlocksNames) {
    transcript({
        {"var r = 0", ""},
        {"if r == 1", ""},
        {"r = 1", ""},
        {"else", ""},
        {"r = 2", ""},
        {"end", ""},
        {"r", "Result: 2\n"},
        // Names in a struct body are the members its functions reach.
        {"struct point", ""},
        {"var x = 1", ""},
        {"function get()", ""},
        {"return x", ""},
        {"end", ""},
        {"end", ""},
        {"var p = new point", ""},
        {"p.get()", "Result: 1\n"},
    });
}

TEST_F(ReplTest, BeginAndEndJoinTheLinesBetween) {
    transcript({
        {"@begin", ""},
        {"var a =", ""},
        {"# not part of the text", ""},
        {"", ""},
        {"  1", ""},
        {"@ e n d", ""},
        {"a", "Result: 1\n"},
        {"@begin", ""},
        {"1 +", ""},
        {"2", ""},
        {"@end", "Result: 3\n"},
    });
    EXPECT_FALSE(repl->multi_line);
    EXPECT_TRUE(repl->multi_line_buffer.empty());
    EXPECT_TRUE(repl->command.empty());
    // begin, the joined lines and the comment are recorded as empty lines; end is not.
    ASSERT_EQ(ctx->source_lines.size(), 8u);
    EXPECT_EQ(ctx->source_lines[0], "");
    EXPECT_EQ(ctx->source_lines[1], "");
    EXPECT_EQ(ctx->source_lines[4], "a");
}

// An error inside a block discards the block with its scopes: later lines run at
// the depth they would have run at without it.
TEST_F(ReplTest, ErrorsInsideBlocksLeaveNoScopesBehind) {
    const std::string bad_var = "Runtime Error: Wrong grammar for variable declaration.";
    transcript({
        {"while true", ""},
        {"if true", ""},
        {"var 1 = 2", positioned(3, bad_var, "var 1 = 2")},
        {"var b = 5", ""},
        {"if true", ""},
        {"undefined_name", ""},
        {"end", "error: File \"<REPL_ENV>\", line 1: Runtime Error: Use of undefined variable \"undefined_name\".\n"
                ">\twhile true\n"},
        {"var c = 6", ""},
        {"@begin", ""},
        {"if true", ""},
        {"@end", ""},
        {"end", ""},
        {"end", positioned(13, "Runtime Error: Hanging end statement.", "end")},
    });
    EXPECT_TRUE(repl->block_stack.empty());
    EXPECT_TRUE(repl->pending_lines.empty());
    EXPECT_EQ(scopes().active().size(), 1u);
    EXPECT_EQ(ctx->compiler->names.count(), 1u);
    EXPECT_NE(scopes().global().find("b"), nullptr);
    EXPECT_NE(scopes().global().find("c"), nullptr);
    transcript({{"b + c", "Result: 11\n"}});

    // An error in a multi-line text ends multi-line mode too.
    transcript({{"@begin", ""}, {"var 1 = 2", ""}, {"@end", positioned(17, bad_var, "var 1 = 2")}, {"1", "Result: 1\n"}});
}

TEST_F(ReplTest, FrontEndErrors) {
    transcript({
        {"end", positioned(1, "Runtime Error: Hanging end statement.", "end")},
        {"1 +", positioned(2, "Compile Error: Unexpected grammar when building expression tree.", "1 +")},
        {"throw runtime.exception(\"boom\")", "error: Fatal Error: Uncaught exception: boom"},
        {"if true", ""},
        {"throw runtime.exception(\"deep\")", ""},
        {"end", "error: Fatal Error: Uncaught exception: deep"},
        {"1", "Result: 1\n"},
    });
}

TEST_F(ReplTest, Commands) {
    transcript({
        {"@exit", ""},
        {" @ exit : 3", ""},
        {"quit()", "Result: null\n"},
        {"@charset: ascii", ""},
        {"@charset: latin1", positioned(5, "Unavailable encoding.", "@charset: latin1")},
        {"@require: 251001", ""},
        {"@require: 25", ""},
        {"@require: 251002", positioned(8, "Newer Language Standard required: 251002, now on 251001",
                                        "@require: 251002")},
        {"@require: 3", positioned(9, "Newer Language Standard required: 3, now on 251001", "@require: 3")},
        {"@require: 2510010", positioned(10, "Newer Language Standard required: 2510010, now on 251001",
                                         "@require: 2510010")},
        {"@frobnicate", positioned(11, "Wrong grammar for preprocessor command.", "@frobnicate")},
        {"@frob: x y", positioned(12, "Wrong grammar for preprocessor command.", "@frob: xy")},
        {"@end", positioned(13, "Wrong grammar for preprocessor command.", "@end")},
        {"@begin", ""},
        {"@begin", positioned(15, "Wrong grammar for preprocessor command.", "@begin")},
        {"1", ""},
        {"@end", "Result: 1\n"},
    });
    EXPECT_EQ(exits, (std::vector<std::int64_t>{0, 0, 0}));
    EXPECT_EQ(repl->encoding, qx::charset::ascii);
}

TEST_F(ReplTest, CharsetChangesHowLaterLinesAreRead) {
    const std::string gbk_text = "\"\xD6\xD0\"";  // a GBK character, not UTF-8
    EXPECT_NE(feed(gbk_text).find("error: "), std::string::npos);
    transcript({{"@charset: gbk", ""}, {gbk_text, "Result: \xD6\xD0\n"}});
    EXPECT_EQ(repl->encoding, qx::charset::gbk);
    transcript({{"@charset: utf8", ""}});
    EXPECT_EQ(repl->encoding, qx::charset::utf8);
}

TEST_F(ReplTest, InterruptIsPolledBeforeEachStatement) {
    process.is_sigint_raised = true;
    transcript({{"if true", ""}, {"1", ""}});
    EXPECT_EQ(interrupts, 0);
    EXPECT_TRUE(process.is_sigint_raised);
    transcript({{"end", ""}});
    EXPECT_EQ(interrupts, 1);
    EXPECT_FALSE(process.is_sigint_raised);
}

// A break outside every loop ends with its own line, as at the top level of a script.
TEST_F(ReplTest, StrayBreakDoesNotCutLaterBlocks) {
    transcript({
        {"var a = 0", ""},
        {"break", ""},
        {"if true", ""},
        {"a = 1", ""},
        {"a = a + 1", ""},
        {"end", ""},
        {"a", "Result: 2\n"},
    });
}

TEST(CmdArgs, ConstantStringsProgramFirst) {
    char prog[] = "qx", first[] = "a1", second[] = "";
    char* argv[] = {prog, first, second, nullptr};
    const qx::array_type args = qx::parse_cmd_args(3, argv);
    ASSERT_EQ(args.size(), 3u);
    const char* expected[] = {"qx", "a1", ""};
    for (std::size_t i = 0; i < args.size(); ++i) {
        ASSERT_TRUE(args[i].is<std::string>());
        EXPECT_EQ(args[i].const_val<std::string>(), expected[i]);
        EXPECT_EQ(args[i].content->protect_level, 2);
        EXPECT_FALSE(args[i].content->is_rvalue);
        EXPECT_EQ(args[i].content->refcount, 1);
    }
    EXPECT_TRUE(qx::parse_cmd_args(0, argv).empty());
}

}  // namespace

}  // namespace repl_test
