#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base_n/base_n.h"
#include "base_n/streams.h"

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
