// Error classes: their texts, the positioned text, and the default handlers of
// errors raised in native calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "quenscript/errors.h"
#include "quenscript/process.h"

namespace errors_test {

namespace {

// Each row is checked by two routes, the static function and a constructed exception's what(), so
// the two have to produce the same bytes.
TEST(Errors, ComposeWhat) {
    struct row {
        const char* file;
        std::uint64_t line;
        const char* code;
        const char* message;
        const char* text;
    };
    // The code goes in unchanged after the ">\t" mark: in the row whose code starts with a tab,
    // that tab and the trailing spaces stay, giving two tabs in a row. Line numbers cover 0 and
    // the largest 64-bit value, and an empty file, code or message still leaves its quotes, colon
    // and mark in place.
    const row rows[] = {
        {"demo", 12, "S", "M", "File \"demo\", line 12: M\n>\tS\n"},
        {"a.qx", 0, "x = 1;", "Runtime Error: boom", "File \"a.qx\", line 0: Runtime Error: boom\n>\tx = 1;\n"},
        {"f", UINT64_MAX, "c", "m", "File \"f\", line 18446744073709551615: m\n>\tc\n"},
        {"f", 3, "", "m", "File \"f\", line 3: m\n>\t\n"},
        {"f", 4, "\tq = \"a\\b\";  ", "m", "File \"f\", line 4: m\n>\t\tq = \"a\\b\";  \n"},
        {"", 1, "", "", "File \"\", line 1: \n>\t\n"},
        {"/p/dir/x.qx", 7, "c", "Rondo Error:E000K", "File \"/p/dir/x.qx\", line 7: Rondo Error:E000K\n>\tc\n"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qx::exception::compose_what(r.file, r.line, r.code, r.message), r.text);
        // The constructor takes the line before the file, the reverse of compose_what's order
        // above.
        qx::exception e(r.line, r.file, r.code, r.message);
        EXPECT_STREQ(e.what(), r.text);
    }
}

TEST(Errors, PositionedErrorKeepsItsFields) {
    qx::exception e(9, "file.qx", "src", "msg");
    qx::exception copy = e;
    EXPECT_EQ(copy.line, 9u);
    EXPECT_EQ(copy.file, "file.qx");
    EXPECT_EQ(copy.code, "src");
    EXPECT_EQ(copy.message, "msg");
    EXPECT_EQ(copy.text, e.text);
    EXPECT_STREQ(copy.what(), "File \"file.qx\", line 9: msg\n>\tsrc\n");
}

TEST(Errors, PrefixedTexts) {
    struct row {
        // An owned string, since each row's error is a temporary destroyed once the row is built;
        // a kept what() pointer would dangle.
        std::string what;
        const char* text;
    };
    // The four prefixed classes write a space after the colon, even before an empty message;
    // qv::error writes none, and forward_exception passes its text through bare.
    const row rows[] = {
        {qx::compile_error("Undefined Mapping.").what(), "Compile Error: Undefined Mapping."},
        {qx::runtime_error("Stack overflow.").what(), "Runtime Error: Stack overflow."},
        {qx::runtime_error("").what(), "Runtime Error: "},
        {qx::internal_error("Null pointer accessed.").what(), "Internal Error: Null pointer accessed."},
        {qx::fatal_error("CNI:Unrecognized exception.").what(), "Fatal Error: CNI:Unrecognized exception."},
        {qx::forward_exception("stol").what(), "stol"},
        {qx::forward_exception("").what(), ""},
        {qv::error("E0006").what(), "Rondo Error:E0006"},
        {qv::error(std::string("E000K")).what(), "Rondo Error:E000K"},
    };
    for (const row& r : rows) EXPECT_EQ(r.what, r.text);
}

// The relations are checked while compiling, so a changed base class stops the build instead of
// failing a run.
TEST(Errors, ClassRelations) {
    static_assert(std::is_base_of_v<std::exception, qx::exception>);
    static_assert(std::is_base_of_v<std::exception, qx::runtime_error>);
    static_assert(std::is_base_of_v<std::exception, qx::forward_exception>);
    static_assert(std::is_base_of_v<std::exception, qv::error>);
    // Scripts' own errors pass every handler of standard errors.
    static_assert(!std::is_base_of_v<std::exception, qx::lang_error>);
    static_assert(!std::is_polymorphic_v<qx::lang_error>);
    EXPECT_EQ(qx::lang_error("m").message, "m");
}

// A handler has to leave by throwing. ADD_FAILURE records one that returns, and an exception of
// another type escapes the catch and fails the test too.
TEST(Errors, DefaultNativeCallHandlers) {
    try {
        // The standard exception comes out as a forward_exception with its text kept, while the
        // script error below keeps both its type and its message.
        qx::current_process->std_exception_handler(std::out_of_range("absl::at"));
        ADD_FAILURE() << "returned";
    } catch (const qx::forward_exception& e) {
        EXPECT_STREQ(e.what(), "absl::at");
    }
    try {
        qx::current_process->lang_error_handler(qx::lang_error("thrown by script"));
        ADD_FAILURE() << "returned";
    } catch (const qx::lang_error& e) {
        EXPECT_EQ(e.message, "thrown by script");
    }
}

}  // namespace

}  // namespace errors_test
