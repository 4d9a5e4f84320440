// Large amounts through both pipes in every order of reading, writing and
// waiting: nothing stalls and nothing is lost.
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "rpp/process.h"
#include "support.h"

namespace {

using process_test::read_all;

constexpr std::size_t ten_mib = 10u << 20;

// 10 MiB of "o\n" on standard output, then of "e\n" on standard error, so the
// child blocks on whichever pipe we do not read.
std::shared_ptr<rpp::process> both_pipes() {
    return rpp::process::exec("/bin/sh", {"-c", "yes o | head -c 10485760; yes e | head -c 10485760 >&2"});
}

std::string repeated(const char* pair, std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size) text += pair;
    return text;
}

const std::string& all_o() {
    static const std::string text = repeated("o\n", ten_mib);
    return text;
}
const std::string& all_e() {
    static const std::string text = repeated("e\n", ten_mib);
    return text;
}

TEST(Pipes, BothPipesFullReadingOutputFirst) {
    auto p = both_pipes();
    EXPECT_TRUE(read_all(p->out()) == all_o());
    EXPECT_TRUE(read_all(p->err()) == all_e());
    EXPECT_EQ(p->wait(), 0);
}

TEST(Pipes, BothPipesFullReadingErrorsFirst) {
    auto p = both_pipes();
    EXPECT_TRUE(read_all(p->err()) == all_e());
    EXPECT_TRUE(read_all(p->out()) == all_o());
    EXPECT_EQ(p->wait(), 0);
}

// Waiting first: the wait takes the output in, and it is all there after.
TEST(Pipes, BothPipesFullWaitingFirst) {
    auto p = both_pipes();
    EXPECT_EQ(p->wait(), 0);
    EXPECT_TRUE(read_all(p->out()) == all_o());
    EXPECT_TRUE(read_all(p->err()) == all_e());
}

// Line by line, the other pipe first.
TEST(Pipes, BothPipesLineByLine) {
    auto p = rpp::process::exec("/bin/sh", {"-c", "i=0; while [ $i -lt 3000 ]; do echo out$i; echo err$i >&2; "
                                                  "i=$((i+1)); done"});
    std::string o, e;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(std::getline(p->err(), e));
        ASSERT_EQ(e, "err" + std::to_string(i));
    }
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(std::getline(p->out(), o));
        ASSERT_EQ(o, "out" + std::to_string(i));
    }
    EXPECT_EQ(p->wait(), 0);
}

// Writing much to cat before reading anything: the writes take in what cat
// sends back, so cat never blocks and neither do we.
TEST(Pipes, StandardInputThroughCat) {
    std::string data(ten_mib, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 10));
    auto p = rpp::process::exec("/bin/cat", {});
    p->in().write(data.data(), static_cast<std::streamsize>(data.size()));
    EXPECT_TRUE(p->in().good());
    std::string back(data.size(), '\0');
    p->out().read(back.data(), static_cast<std::streamsize>(back.size()));
    EXPECT_EQ(p->out().gcount(), static_cast<std::streamsize>(data.size()));
    EXPECT_TRUE(back == data);
    // cat ends only once its input does: wait closes it.
    EXPECT_EQ(p->wait(), 0);
    EXPECT_EQ(p->out().get(), std::char_traits<char>::eof());
}

TEST(Pipes, WaitForCatEndsItsInput) {
    const auto start = std::chrono::steady_clock::now();
    auto p = rpp::process::exec("/bin/cat", {});
    p->in() << "line\n";
    EXPECT_EQ(p->wait(), 0);
    EXPECT_EQ(read_all(p->out()), "line\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A grandchild that keeps the pipes open does not keep the wait from ending.
TEST(Pipes, TheWaitEndsWithTheChildNotWithItsPipes) {
    const auto start = std::chrono::steady_clock::now();
    auto p = rpp::process::exec("/bin/sh", {"-c", "echo before; sleep 3 & exit 4"});
    EXPECT_EQ(p->wait(), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    std::string line;
    EXPECT_TRUE(std::getline(p->out(), line));
    EXPECT_EQ(line, "before");
}

}  // namespace
