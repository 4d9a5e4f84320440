// The line reader: comments, commands, line numbers, source lines and positioned errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "runtime/context.h"

namespace preprocessor_test {

using namespace qx;

namespace {

// Drives the line reader through a context shared with the compiler. Tokens come back through
// read(), while the source lines collect in ctx, where the tests inspect them.
class PreprocessorTest : public ::testing::Test {
protected:
    std::shared_ptr<context_type> ctx = std::make_shared<context_type>();
    // Members are initialised in declaration order, so ctx must stay declared above the compiler
    // that receives it.
    compiler_type compiler{ctx};

    // A fixed file name lets the expected error texts be composed in advance.
    void SetUp() override { ctx->file_name = "a"; }
    void TearDown() override {
        token_base::release_values();
        token_base::destroy_all();
    }

    // Each token as its dump and its line number.
    std::string read(const std::string& text) {
        token_line out;
        compiler.translate_into_tokens(compiler_type::char_buff(text.begin(), text.end()), out, charset::utf8, ctx.get());
        std::ostringstream os;
        for (token_base* t : out) {
            // A new stream is at position 0, so a separating space goes before each token except
            // the first.
            if (os.tellp() > 0) os << ' ';
            t->dump(os);
            os << '@' << t->get_line_num();
        }
        return os.str();
    }

    // Errors come both from the reader and from the standard library, as with invalid UTF-8, so
    // the catch is on std::exception.
    std::string error_of(const std::string& text) {
        try {
            read(text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
};

const std::string end = "< Endline >";

std::string at(const std::string& dump, int line) { return dump + "@" + std::to_string(line); }
std::string id(const char* name, int line) { return at(std::string("< ID = \"") + name + "\" >", line); }

TEST_F(PreprocessorTest, Lines) {
    struct Case {
        std::string text, tokens;
        std::vector<std::string> source_lines;
    };
    const Case cases[] = {
        {"", "", {""}},
        {"a\n", id("a", 1) + " " + at(end, 1), {"a", ""}},
        {"# note\nx", id("x", 2) + " " + at(end, 2), {"", "x"}},
        {"a # note", id("a", 1) + " " + at(end, 1), {"a # note"}},
        {"  \tb  c", id("b", 1) + " " + id("c", 1) + " " + at(end, 1), {"b  c"}},
        {"a\r\nb", id("a", 1) + " " + at(end, 1) + " " + id("b", 2) + " " + at(end, 2), {"a\r", "b"}},
        {"\n\nx", id("x", 3) + " " + at(end, 3), {"", "", "x"}},
        // a block is one logical line numbered by its last code line
        {"@begin\na = 1 +\n2\n@end",
         id("a", 3) + " " + at("< Signal = \"=\" >", 3) + " " + at("< Value = 1>", 3) + " " +
             at("< Signal = \"+\" >", 3) + " " + at("< Value = 2>", 3) + " " + at(end, 3),
         {"", "a = 1 +", "2", ""}},
        {"x\n@begin\ny\n\n@end\nz",
         id("x", 1) + " " + at(end, 1) + " " + id("y", 3) + " " + at(end, 3) + " " + id("z", 6) + " " + at(end, 6),
         {"x", "", "y", "", "", "z"}},
        // blanks inside the command text are dropped
        {"@ charset : gbk\n\xD6\xD0", id("\xD6\xD0", 2) + " " + at(end, 2), {"", "\xD6\xD0"}},
        {"@charset:ascii\n@charset:utf8\nq", id("q", 3) + " " + at(end, 3), {"", "", "q"}},
        {"@require:251001\n@require:25100\n@require:1999999\n@require:\n@require", "", {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // The reader appends to this list, so it has to be emptied before each row.
        ctx->source_lines.clear();
        EXPECT_EQ(read(c.text), c.tokens) << c.text;
        EXPECT_EQ(std::vector<std::string>(ctx->source_lines.begin(), ctx->source_lines.end()), c.source_lines)
            << c.text;
    }
}

TEST_F(PreprocessorTest, Errors) {
    // The expected text is put together by compose_what, so the rows depend only on line, code and
    // message and not on the layout of the result.
    auto positioned = [](int line, const std::string& code, const std::string& message) {
        return exception::compose_what("a", line, code, message);
    };
    const std::string wrong = "Wrong grammar for preprocessor command.";
    const std::string encoding = "Unavailable encoding.";
    // Required versions compare as text, not as numbers. 1999999 passes in the Lines test because
    // 1 sorts before 2, while 3 and abc are refused here. 2510010 is refused too, as it extends
    // 251001.
    const std::string newer = "Newer Language Standard required: ";
    struct Case {
        std::string text, what;
    };
    // A command is reported in a rebuilt form, without blanks and with one space after the colon.
    // A # in a command does not start a comment, so gbk # note becomes the encoding name gbk#note.
    // Encoding names must match exactly, including case. The unclosed block is noticed only at the
    // end of the text, and its message carries no position.
    const Case cases[] = {
        {"@charset:GBK", positioned(1, "@charset: GBK", encoding)},
        {"@charset:utf-8", positioned(1, "@charset: utf-8", encoding)},
        {"x\n@charset", positioned(2, "@charset: ", encoding)},
        {"@charset:gbk # note", positioned(1, "@charset: gbk#note", encoding)},
        {"@require:251002", positioned(1, "@require: 251002", newer + "251002, now on 251001")},
        {"@require:3", positioned(1, "@require: 3", newer + "3, now on 251001")},
        {"@require:abc", positioned(1, "@require: abc", newer + "abc, now on 251001")},
        {"@require:2510010", positioned(1, "@require: 2510010", newer + "2510010, now on 251001")},
        {"@foo", positioned(1, "@foo", wrong)},
        {"@foo:bar", positioned(1, "@foo: bar", wrong)},
        {"@charsets:utf8", positioned(1, "@charsets: utf8", wrong)},
        {"@end", positioned(1, "@end", wrong)},
        {"@begin\n@begin", positioned(2, "@begin", wrong)},
        {"@begin:", positioned(1, "@begin", wrong)},
        {"@begin\na", "Compile Error: Lack of the @end command."},
        {"\n\n\n\n\n\nx $", positioned(7, "x $", "Compile Error: Uknown character: $")},
        {"x = 99999999999999999999", positioned(1, "x = 99999999999999999999", "Compile Error: Wrong literal format.")},
        {"  \xC0\x80", positioned(1, "\xC0\x80", "wstring_convert::from_bytes")},
        {"@charset:gbk\nx\x81", positioned(2, "x\x81", "Compile Error: Codecvt: Bad encoding.")},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.what) << c.text;
}

TEST_F(PreprocessorTest, ErrorsKeepWhatWasRead) {
    // The list lives outside the call because read() would lose its own list when the exception
    // passes through.
    token_line out;
    const std::string text = "a\nb\n@foo\nc";
    EXPECT_THROW(
        compiler.translate_into_tokens(compiler_type::char_buff(text.begin(), text.end()), out, charset::utf8, ctx.get()),
        exception);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(ctx->source_lines.size(), 2u);
}

}  // namespace

}  // namespace preprocessor_test
