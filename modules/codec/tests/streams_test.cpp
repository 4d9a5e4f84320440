#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base_n/base_n.h"
#include "base_n/streams.h"
#include "independent.h"

namespace {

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
