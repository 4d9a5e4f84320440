// Streams, character buffers and the iostream namespace, called through the
// namespaces as scripts reach them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "runtime/type.h"
#include "type_ext/registry.h"
#include "type_ext/stream/streams.h"

namespace stream_test {

namespace {

using qx::any;
using qx::numeric;
using ns_ptr = std::shared_ptr<qx::name_space>;
using qx_impl::charbuff_ptr;
using qx_impl::istream_ptr;
using qx_impl::ostream_ptr;

// Gives a reference to the stored value itself, so tests can check the protect level it has inside
// the namespace.
const any& entry(const ns_ptr& ns, std::string_view name) {
    qx_impl::init_extensions();
    // Through a const reference the lookup uses the const form of get_var.
    const qx::domain_type& scope = *ns->scope;
    return scope.get_var(name);
}

// Wraps each argument in a script value of its own C++ type, so callers choose the type they pass:
// ' ' is a char, numeric(3) a number, std::string a string. An argument that is already a value is
// passed on as one.
template <class... A>
any call(const ns_ptr& ns, std::string_view name, A&&... args) {
    qx::args_type a{any(std::forward<A>(args))...};
    // Works only for entries that hold a callable; char_buff holds a type and goes through
    // new_buffer instead.
    return entry(ns, name).const_val<qx::callable>().func(a);
}

// A set makes the order of registration irrelevant, and comparing whole sets catches an extra name
// as well as an absent one.
std::set<std::string> names_of(const ns_ptr& ns) {
    qx_impl::init_extensions();
    std::set<std::string> names;
    for (const auto& [name, slot] : ns->scope->entries()) names.insert(name);
    return names;
}

// Takes the type out of the namespace and runs the constructor it holds, giving a separate buffer
// for each call.
any new_buffer() { return entry(qx_impl::iostream_ext, "char_buff").const_val<qx::type_t>().constructor(); }

// A stream value over text, as a module or a file would hand it out.
any input_over(const std::string& text) { return any::make<istream_ptr>(std::make_shared<std::istringstream>(text)); }

// Gives each test an empty file with a name of its own and removes it afterwards, also when the
// test fails.
class temp_file : public ::testing::Test {
protected:
    // Set once the file exists; tests also add suffixes to it to get names that don't exist.
    std::string path;
    void SetUp() override {
        // mkstemp writes the unique name over the six X's, so this has to be a writable array and
        // not a pointer to a literal. The descriptor it returns is closed at once, because the
        // streams open the file by name.
        char tmpl[] = "/tmp/qx_stream_XXXXXX";
        const int fd = ::mkstemp(tmpl);
        // A fatal failure here makes the framework skip the test body, so no test runs without its
        // file.
        ASSERT_GE(fd, 0);
        ::close(fd);
        path = tmpl;
    }
    void TearDown() override { std::remove(path.c_str()); }
    // Reads through a stream of its own, so it sees only what a writer has already flushed; tests
    // let the writing value go out of scope first. Binary mode keeps the bytes as they are.
    std::string contents() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// --- registration ------------------------------------------------------------------

TEST(StreamNamespaces, HoldTheirNames) {
    using s = std::set<std::string>;
    // These are exact sets: a member added to or removed from a namespace must be entered here
    // too.
    EXPECT_EQ(names_of(qx_impl::iostream_ext), (s{"istream", "ostream", "seekdir", "openmode", "char_buff", "fstream",
                                                  "ifstream", "ofstream", "setprecision"}));
    EXPECT_EQ(names_of(qx_impl::seekdir_ext), (s{"start", "finish", "present"}));
    EXPECT_EQ(names_of(qx_impl::openmode_ext), (s{"in", "bin_in", "out", "bin_out", "app", "bin_app"}));
    EXPECT_EQ(names_of(qx_impl::istream_ext), (s{"get", "peek", "unget", "getline", "tell", "seek", "seek_from",
                                                 "good", "eof", "input", "ignore", "read"}));
    EXPECT_EQ(names_of(qx_impl::ostream_ext),
              (s{"put", "tell", "seek", "seek_from", "flush", "good", "print", "println", "write"}));
    EXPECT_EQ(names_of(qx_impl::charbuff_ext), (s{"get_istream", "get_ostream", "get_string"}));
}

TEST(StreamNamespaces, ConstantsHaveTheirValues) {
    // The reference member binds to the namespace pointers without copying them. Each bin_ mode is
    // its plain mode plus 4, the standard library's binary flag: 8 + 4 = 12 for bin_in, 16 + 4 =
    // 20 for bin_out, 1 + 4 = 5 for bin_app.
    const struct {
        const ns_ptr& ns;
        const char* name;
        std::int64_t value;
    } cases[] = {
        {qx_impl::seekdir_ext, "start", 0}, {qx_impl::seekdir_ext, "finish", 2}, {qx_impl::seekdir_ext, "present", 1},
        {qx_impl::openmode_ext, "in", 8},   {qx_impl::openmode_ext, "bin_in", 12}, {qx_impl::openmode_ext, "out", 16},
        {qx_impl::openmode_ext, "bin_out", 20}, {qx_impl::openmode_ext, "app", 1}, {qx_impl::openmode_ext, "bin_app", 5},
    };
    for (const auto& c : cases) {
        const any& v = entry(c.ns, c.name);
        // The constants have types of their own and are not numerics, so the integer is asked of
        // the stored data instead of through const_val<numeric>.
        EXPECT_EQ(v.content->data->to_integer(), c.value) << c.name;
        EXPECT_EQ(v.content->protect_level, 2) << c.name;
    }
    EXPECT_STREQ(entry(qx_impl::seekdir_ext, "start").type_name(), "qx::iostream::seekdir");
    EXPECT_STREQ(entry(qx_impl::openmode_ext, "in").type_name(), "qx::iostream::openmode");
}

TEST(StreamNamespaces, ChildNamespacesAndTheBufferType) {
    // Compares pointers: the entry must be the very namespace, not a copy, so that a member
    // registered in istream_ext is also found by way of iostream.
    EXPECT_EQ(entry(qx_impl::iostream_ext, "istream").const_val<ns_ptr>(), qx_impl::istream_ext);
    EXPECT_EQ(entry(qx_impl::iostream_ext, "ostream").const_val<ns_ptr>(), qx_impl::ostream_ext);
    const any& type = entry(qx_impl::iostream_ext, "char_buff");
    EXPECT_EQ(type.content->protect_level, 1);
    EXPECT_EQ(type.const_val<qx::type_t>().extension, qx_impl::charbuff_ext);
    const any a = new_buffer(), b = new_buffer();
    EXPECT_STREQ(a.type_name(), "qx::char_buff");
    EXPECT_EQ(a.content->protect_level, 0);
    // Two constructions must not hand out the same buffer.
    EXPECT_NE(a.const_val<charbuff_ptr>(), b.const_val<charbuff_ptr>());
}

// --- character buffers ---------------------------------------------------------------

TEST(CharBuff, ViewsShareTheBufferAndItsPositions) {
    // Both views work on this one buffer, which keeps separate positions for reading and writing.
    const any buf = new_buffer();
    const any out = call(qx_impl::charbuff_ext, "get_ostream", buf);
    const any in = call(qx_impl::charbuff_ext, "get_istream", buf);
    // A position comes back as a floating number, even when it is a whole one such as 0.
    EXPECT_EQ(call(qx_impl::istream_ext, "tell", in).const_val<numeric>().is_integer, false);
    EXPECT_EQ(call(qx_impl::istream_ext, "tell", in).const_val<numeric>().as_float(), 0.0L);
    call(qx_impl::ostream_ext, "write", out, std::string("first line\nsecond"));
    // Writing moved only the write position, so reading starts at the first character.
    EXPECT_EQ(call(qx_impl::istream_ext, "getline", in).const_val<std::string>(), "first line");
    // The whole text comes back, including the line that was already read.
    EXPECT_EQ(call(qx_impl::charbuff_ext, "get_string", buf).const_val<std::string>(), "first line\nsecond");
}

TEST(CharBuff, ViewsKeepTheBufferAlive) {
    // Declared outside the block so that they outlive buf; once it ends, only the two views can
    // keep the buffer alive.
    any out, in;
    {
        const any buf = new_buffer();
        out = call(qx_impl::charbuff_ext, "get_ostream", buf);
        in = call(qx_impl::charbuff_ext, "get_istream", buf);
    }
    call(qx_impl::ostream_ext, "write", out, std::string("still here"));
    // Asks for 100 characters where 10 are stored; the count is an upper limit.
    EXPECT_EQ(call(qx_impl::istream_ext, "read", in, numeric(100)).const_val<std::string>(), "still here");
    // A view of a temporary buffer, as get_istream(new char_buff) makes it.
    const any view = call(qx_impl::charbuff_ext, "get_ostream", new_buffer());
    // The temporary buffer's value went away at the end of the statement above, so this write
    // depends on the view's own hold on it.
    call(qx_impl::ostream_ext, "print", view, numeric(5));
    EXPECT_TRUE(call(qx_impl::ostream_ext, "good", view).const_val<bool>());
}

TEST(CharBuff, IsNotAcceptedWhereAStreamIsExpected) {
    // A buffer has to be turned into a view with get_istream first; it is not converted on the way
    // in.
    EXPECT_THROW(call(qx_impl::istream_ext, "get", new_buffer()), qx::forward_exception);
}

// --- input streams --------------------------------------------------------------------

TEST(InputStream, InputReadsWordsAsValues) {
    // A word is a number if it starts like one, and the rest of it is dropped: 12abc gives 12 and
    // 1e5 gives 1, with neither tail returned by the next call. x.5 starts with a letter and stays
    // a string, as does True, since only the lower-case spellings are booleans. The tenth call
    // finds no word left and gives an empty string.
    const any in = input_over("  42 true x.5 abc 2.5 12abc 1e5 false True");
    const char* expected[] = {"42", "true", "x.5", "abc", "2.5", "12", "1", "false", "True", ""};
    const char* types[] = {"qx::numeric", "qx::boolean", "qx::string", "qx::string", "qx::numeric",
                           "qx::numeric", "qx::numeric", "qx::boolean", "qx::string", "qx::string"};
    // The bound must match the length of both tables.
    for (int i = 0; i < 10; ++i) {
        const any v = call(qx_impl::istream_ext, "input", in);
        EXPECT_EQ(v.to_string(), expected[i]) << i;
        EXPECT_STREQ(v.type_name(), types[i]) << i;
        EXPECT_EQ(v.content->protect_level, 0) << i;
    }
}

TEST(InputStream, GetAtTheEndGivesFFAndSetsEof) {
    const any in = input_over("a");
    EXPECT_EQ(call(qx_impl::istream_ext, "peek", in).const_val<char>(), 'a');
    EXPECT_EQ(call(qx_impl::istream_ext, "get", in).const_val<char>(), 'a');
    // Taking the last character doesn't set the flag; only an attempt to read beyond it does.
    EXPECT_FALSE(call(qx_impl::istream_ext, "eof", in).const_val<bool>());
    // The end marker -1 cut down to a char is 0xff, so a script must ask eof to tell it from a
    // real byte of that value.
    EXPECT_EQ(call(qx_impl::istream_ext, "get", in).const_val<char>(), '\xff');
    EXPECT_TRUE(call(qx_impl::istream_ext, "eof", in).const_val<bool>());
    // This get delivered nothing, which marks the stream as failed and not merely at its end.
    EXPECT_FALSE(call(qx_impl::istream_ext, "good", in).const_val<bool>());
}

TEST(InputStream, EofAloneKeepsGood) {
    const any in = input_over("last");
    // The text has no final newline, so getline runs into the end, yet it has characters to return
    // and so doesn't fail.
    EXPECT_EQ(call(qx_impl::istream_ext, "getline", in).const_val<std::string>(), "last");
    EXPECT_TRUE(call(qx_impl::istream_ext, "eof", in).const_val<bool>());
    // Differs from std::istream::good(), which is false as soon as the end flag is set. A loop
    // that stops on good alone would therefore not stop at the last line.
    EXPECT_TRUE(call(qx_impl::istream_ext, "good", in).const_val<bool>());
}

TEST(InputStream, GetlineKeepsCarriageReturns) {
    const any in = input_over("a\r\nb");
    // Only the newline ends a line and is removed; the \r before it stays part of the text.
    EXPECT_EQ(call(qx_impl::istream_ext, "getline", in).const_val<std::string>(), "a\r");
    EXPECT_EQ(call(qx_impl::istream_ext, "getline", in).const_val<std::string>(), "b");
}

TEST(InputStream, SeekUngetIgnoreAndRead) {
    const any in = input_over("0123456789\nnext line\nend");
    // From here each step depends on the position the one before left: seek to 3, get moves to 4,
    // unget back to 3.
    call(qx_impl::istream_ext, "seek", in, numeric(3));
    EXPECT_EQ(call(qx_impl::istream_ext, "get", in).const_val<char>(), '3');
    call(qx_impl::istream_ext, "unget", in);
    // A fractional count is cut, not rounded: 2.9 reads two characters and leaves the position at
    // 5.
    EXPECT_EQ(call(qx_impl::istream_ext, "read", in, numeric(2.9L)).const_val<std::string>(), "34");
    EXPECT_EQ(call(qx_impl::istream_ext, "tell", in).const_val<numeric>().as_float(), 5.0L);
    // One back from 5 is 4, so the next get gives '4' again.
    call(qx_impl::istream_ext, "seek_from", in, entry(qx_impl::seekdir_ext, "present"), numeric(-1));
    EXPECT_EQ(call(qx_impl::istream_ext, "get", in).const_val<char>(), '4');
    // Skips the rest of the line, 56789 and its newline, so getline starts on the second line.
    call(qx_impl::istream_ext, "ignore", in);
    EXPECT_EQ(call(qx_impl::istream_ext, "getline", in).const_val<std::string>(), "next line");
    call(qx_impl::istream_ext, "seek_from", in, entry(qx_impl::seekdir_ext, "finish"), numeric(-3));
    // The huge count is far beyond the three characters left, and the result holds just those
    // three.
    EXPECT_EQ(call(qx_impl::istream_ext, "read", in, numeric(1000000000)).const_val<std::string>(), "end");
    EXPECT_TRUE(call(qx_impl::istream_ext, "eof", in).const_val<bool>());
}

TEST(InputStream, ReadOfANegativeCountIsALengthError) {
    const any in = input_over("abc");
    // Caught by hand because the message is checked as well as the type.
    try {
        call(qx_impl::istream_ext, "read", in, numeric(-1));
        FAIL() << "no error";
    } catch (const qx::forward_exception& e) {
        // This is the wording of libstdc++ when a string is asked for an impossible length, so the
        // expectation is tied to that library.
        EXPECT_STREQ(e.what(), "basic_string::_M_create");
    }
    // Zero is a valid count, and the stream can still be used after the error.
    EXPECT_EQ(call(qx_impl::istream_ext, "read", in, numeric(0)).const_val<std::string>(), "");
}

// --- output streams -------------------------------------------------------------------

TEST(OutputStream, PrintUsesTheOutputPrecision) {
    // The expected text relies on the output precision being 8 when the test starts.
    const any buf = new_buffer();
    const any out = call(qx_impl::charbuff_ext, "get_ostream", buf);
    const numeric third = numeric(1.0L / 3.0L);
    call(qx_impl::ostream_ext, "print", out, third);
    call(qx_impl::ostream_ext, "put", out, ' ');
    // The precision belongs to the process and not to a stream, so it takes no stream argument and
    // affects every later print.
    call(qx_impl::iostream_ext, "setprecision", numeric(3));
    call(qx_impl::ostream_ext, "println", out, third);
    // Puts the starting value back, since later tests in the same process would otherwise print
    // with 3 digits.
    call(qx_impl::iostream_ext, "setprecision", numeric(8));
    // An empty value is printed as the word Null, not skipped.
    call(qx_impl::ostream_ext, "println", out, any());
    call(qx_impl::ostream_ext, "print", out, std::string("s"));
    call(qx_impl::ostream_ext, "flush", out);
    // The expected text also shows that print adds no newline, while println adds one.
    EXPECT_EQ(call(qx_impl::charbuff_ext, "get_string", buf).const_val<std::string>(), "0.33333333 0.333\nNull\ns");
    EXPECT_EQ(qx::current_process->output_precision, 8);
}

TEST(OutputStream, SeekAndTell) {
    const any buf = new_buffer();
    const any out = call(qx_impl::charbuff_ext, "get_ostream", buf);
    call(qx_impl::ostream_ext, "write", out, std::string("abcdef"));
    // The write position stands after the six characters written.
    EXPECT_EQ(call(qx_impl::ostream_ext, "tell", out).const_val<numeric>().as_float(), 6.0L);
    // Writing in the middle replaces and doesn't insert: X takes the place of b, giving aXcdef.
    call(qx_impl::ostream_ext, "seek", out, numeric(1));
    call(qx_impl::ostream_ext, "put", out, 'X');
    // One before the end is position 5, so Y replaces f and the length stays 6.
    call(qx_impl::ostream_ext, "seek_from", out, entry(qx_impl::seekdir_ext, "finish"), numeric(-1));
    call(qx_impl::ostream_ext, "put", out, 'Y');
    EXPECT_EQ(call(qx_impl::charbuff_ext, "get_string", buf).const_val<std::string>(), "aXcdeY");
}

// --- file streams ----------------------------------------------------------------------

using FileStream = temp_file;

TEST_F(FileStream, OutTruncatesAppAppendsInReads) {
    // The temporary stream is destroyed at the end of this statement, so the old text is in the
    // file before it is opened again.
    std::ofstream(path) << "old text";
    {
        // Given only a path, ofstream empties the file; the inner block matters because the text
        // is read back only after the value has closed it.
        const any out = call(qx_impl::iostream_ext, "ofstream", path);
        EXPECT_STREQ(out.type_name(), "qx::ostream");
        EXPECT_EQ(out.content->protect_level, 0);
        call(qx_impl::ostream_ext, "write", out, std::string("one\n"));
    }  // the last value closes the file
    EXPECT_EQ(contents(), "one\n");
    {
        // The mode decides what fstream returns: app gives an output stream that keeps the
        // existing text, and bin_in below gives an input stream.
        const any app = call(qx_impl::iostream_ext, "fstream", path, entry(qx_impl::openmode_ext, "app"));
        call(qx_impl::ostream_ext, "write", app, std::string("two\n"));
    }
    EXPECT_EQ(contents(), "one\ntwo\n");
    const any in = call(qx_impl::iostream_ext, "fstream", path, entry(qx_impl::openmode_ext, "bin_in"));
    EXPECT_STREQ(in.type_name(), "qx::istream");
    EXPECT_EQ(call(qx_impl::istream_ext, "getline", in).const_val<std::string>(), "one");
    // A second stream on the same file has its own position, so it reads from the start although
    // the first has passed a line.
    const any again = call(qx_impl::iostream_ext, "ifstream", path);
    EXPECT_EQ(call(qx_impl::istream_ext, "read", again, numeric(100)).const_val<std::string>(), "one\ntwo\n");
}

TEST_F(FileStream, AFailedOpenGivesABadStream) {
    // Opening a file that doesn't exist raises no error; a script learns of it by asking good.
    const any in = call(qx_impl::iostream_ext, "ifstream", path + ".missing");
    EXPECT_FALSE(call(qx_impl::istream_ext, "good", in).const_val<bool>());
    // Reading from the bad stream gives an empty string rather than an error.
    EXPECT_EQ(call(qx_impl::istream_ext, "getline", in).const_val<std::string>(), "");
    // An output stream creates a file but not the directory it should lie in, so this open fails
    // as well.
    const any out = call(qx_impl::iostream_ext, "ofstream", path + ".dir/x");
    EXPECT_FALSE(call(qx_impl::ostream_ext, "good", out).const_val<bool>());
}

TEST_F(FileStream, AModeWithoutDirectionIsRefused) {
    // None of the named openmode constants is binary alone, so the value is built here by hand.
    const any binary_only = any::make_constant<std::ios_base::openmode>(std::ios_base::binary);
    try {
        call(qx_impl::iostream_ext, "fstream", path, binary_only);
        FAIL() << "no error";
    } catch (const qx::lang_error& e) {
        // The text is read from the error's message field, not from what().
        EXPECT_EQ(e.message, "Unsupported openmode.");
    }
}

}  // namespace

}  // namespace stream_test
