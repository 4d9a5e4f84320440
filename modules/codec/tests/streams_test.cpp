#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include "base_n/base_n.h"
#include "base_n/streams.h"
#include "independent.h"

namespace {

// A stream that never ends, as /dev/zero.
class zeros : public std::streambuf {
    char block[4096] = {};
    int_type underflow() override {
        setg(block, block, block + sizeof block);
        return 0;
    }
};

struct stream_read_stopped {};
int stream_polls = 0;
// Stops the read at its fifth block.
void stop_at_fifth() {
    if (++stream_polls == 5) throw stream_read_stopped{};
}

TEST(Streams, ReadAllOfAnEndlessStreamEndsAtThePoll) {
    zeros endless;
    std::istream in(&endless);
    stream_polls = 0;
    EXPECT_THROW(codec::read_all(in, {stop_at_fifth}), stream_read_stopped);
    EXPECT_EQ(stream_polls, 5);
    // A stream that ends is read whole, the poll asked before each block.
    stream_polls = 0;
    std::istringstream small("abc");
    EXPECT_EQ(codec::read_all(small, {stop_at_fifth}), "abc");
    EXPECT_EQ(stream_polls, 1);
}

// Memory running out while reading is reported once the bytes are freed, as an
// error of its own; the limit stands in for the memory.
TEST(Streams, ReadAllPastItsMemoryIsAnErrorOfItsOwn) {
    zeros endless;
    std::istream in(&endless);
    try {
        codec::read_all(in, {nullptr, std::size_t(1) << 20});
        ADD_FAILURE() << "no error";
    } catch (const codec::read_out_of_memory& e) {
        EXPECT_STREQ(e.what(), "Out of memory while reading the stream.");
    }
    for (std::size_t n : {std::size_t(0), std::size_t(1000), std::size_t(1) << 17}) {
        std::istringstream fits(std::string(n, 'a'));
        EXPECT_EQ(codec::read_all(fits, {nullptr, n}).size(), n);
        std::istringstream over(std::string(n + 1, 'a'));
        EXPECT_THROW(codec::read_all(over, {nullptr, n}), codec::read_out_of_memory) << n;
    }
}

TEST(Streams, ReadAllTakesWhatRemains) {
    std::string big(300000, 'x');
    big[123456] = 'y';
    std::istringstream in(big);
    EXPECT_EQ(codec::read_all(in), big);
    EXPECT_TRUE(in.eof());
    // At end of file already: nothing.
    EXPECT_EQ(codec::read_all(in), "");
    for (std::size_t n : {0u, 1u, 300u, 512u, 65536u, 65537u}) {
        std::istringstream s(std::string(n, 'a'));
        EXPECT_EQ(codec::read_all(s).size(), n);
    }
}

// A file tells its size; the read uses it once a first block arrived, also
// when the stream was partly read before.
TEST(Streams, ReadAllOfAFile) {
    std::string text(3 * 65536 + 7, 'f');
    for (std::size_t i = 0; i < text.size(); i += 1000) text[i] = static_cast<char>(i / 1000);
    const codec_test::temp_file f(text);
    for (std::size_t skip : {std::size_t(0), std::size_t(1), std::size_t(65536), text.size() - 1, text.size()}) {
        std::ifstream in(f.path, std::ios::binary);
        in.ignore(static_cast<std::streamsize>(skip));
        EXPECT_EQ(codec::read_all(in), text.substr(skip)) << skip;
    }
}

// A stream that failed before, or can never reach its end, stops the read at
// once instead of looping for ever.
TEST(Streams, ReadAllStopsOnAFailedStream) {
    std::ifstream missing("/nonexistent/qx-codec-test");
    ASSERT_FALSE(missing.good());
    EXPECT_EQ(codec::read_all(missing), "");
    std::istringstream failed("abc");
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(codec::read_all(failed), "");
    std::ifstream dir("/tmp");
    EXPECT_EQ(codec::read_all(dir), "");
}

TEST(Streams, WriteAllReportsAFailedWrite) {
    std::ostringstream out;
    EXPECT_TRUE(codec::write_all(out, "abc"));
    EXPECT_EQ(out.str(), "abc");
    std::ofstream nowhere("/nonexistent/qx-codec-test");
    EXPECT_FALSE(codec::write_all(nowhere, "abc"));
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    EXPECT_FALSE(codec::write_all(bad, "abc"));
}

}  // namespace
