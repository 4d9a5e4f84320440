// Sessions and their callbacks, alone and against the local test server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "session/options.h"
#include "session/session.h"

namespace {

using curl::session;

// --- numbers ---------------------------------------------------------------------

TEST(OptionNumber, KeepsTheLowThirtyTwoBitsSignExtended) {
    const struct {
        std::int64_t in;
        long out;
    } cases[] = {
        {0, 0}, {2, 2}, {-1, -1}, {2147483647, 2147483647}, {2147483648LL, -2147483648L},
        {4294967297LL, 1}, {-4294967296LL, 0}, {0x7fffffffffffffffLL, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(curl::option_number(c.in), c.out) << c.in;
}

// --- read callback ------------------------------------------------------------------

// Everything the callback hands out, in pieces of at most room bytes, until it
// reports the end (or CURL_READFUNC_ABORT as the text "<abort>").
std::string drain(std::istream& in, std::size_t room) {
    std::string all;
    std::string buffer(room, '\0');
    for (int guard = 0; guard < 1000000; ++guard) {
        const std::size_t n = session::read_callback(buffer.data(), 1, room, &in);
        if (n == CURL_READFUNC_ABORT) return all + "<abort>";
        if (n == 0) return all;
        EXPECT_LE(n, room);
        all.append(buffer, 0, n);
    }
    ADD_FAILURE() << "no end";
    return all;
}

struct scratch_file {
    std::string path;
    explicit scratch_file(const std::string& content) {
        char name[] = "/tmp/qx-curl-test-XXXXXX";
        const int fd = ::mkstemp(name);
        path = name;
        ::close(fd);
        std::ofstream(path, std::ios::binary) << content;
    }
    ~scratch_file() { std::remove(path.c_str()); }
};

std::string sample(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

// A file stream whose buffer is still empty has nothing "available": the
// callback must read it anyway, to its end.
TEST(ReadCallback, ReadsAFileStreamToItsEnd) {
    const std::string content = sample(300000);
    scratch_file file(content);
    for (const auto mode : {std::ios::in, std::ios::in | std::ios::binary}) {
        for (const std::size_t room : {1u, 7u, 16384u, 65536u}) {
            std::ifstream in(file.path, mode);
            EXPECT_EQ(drain(in, room), content) << room;
        }
    }
}

TEST(ReadCallback, EndsAtOnceOnEmptyAndExhaustedStreams) {
    std::istringstream empty;
    EXPECT_EQ(drain(empty, 64), "");
    std::istringstream once("abc");
    EXPECT_EQ(drain(once, 64), "abc");
    EXPECT_EQ(drain(once, 64), "");
}

// A stream buffer without a buffer of its own: characters come one by one.
class unbuffered : public std::streambuf {
public:
    explicit unbuffered(std::string text) : text_(std::move(text)) {}

protected:
    int_type underflow() override { return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_]) : traits_type::eof(); }
    int_type uflow() override { return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_++]) : traits_type::eof(); }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

TEST(ReadCallback, ReadsAStreamBufferThatKeepsNoBuffer) {
    unbuffered buf("one character at a time");
    std::istream in(&buf);
    EXPECT_EQ(drain(in, 16), "one character at a time");
}

// Reading a stream that cannot be read fails the transfer instead of sending
// an empty or short body.
TEST(ReadCallback, AbortsOnAStreamThatCannotBeRead) {
    std::ifstream missing("/nonexistent/qx-curl-test/input");
    EXPECT_EQ(drain(missing, 64), "<abort>");

    class failing : public std::streambuf {
    protected:
        int_type underflow() override { throw std::runtime_error("device error"); }
    } broken;
    std::istream in(&broken);
    EXPECT_EQ(drain(in, 64), "<abort>");
}

// --- write callback ----------------------------------------------------------------

TEST(WriteCallback, ReportsAStreamThatDidNotTakeTheData) {
    char data[] = "body";
    std::ostringstream good;
    EXPECT_EQ(session::write_callback(data, 1, 4, &good), 4u);
    EXPECT_EQ(session::write_callback(data, 2, 2, &good), 4u);
    EXPECT_EQ(good.str(), "bodybody");

    std::ofstream failed("/nonexistent/qx-curl-test/output");
    EXPECT_EQ(session::write_callback(data, 1, 4, &failed), 0u);
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    EXPECT_EQ(session::write_callback(data, 1, 4, &bad), 0u);
}

// --- transfers against the local server ---------------------------------------------

std::map<std::string, std::string> server_addresses() {
    std::map<std::string, std::string> vars;
    std::ifstream env(QX_CURL_SERVER_ENV);
    std::string line;
    while (std::getline(env, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return vars;
}

class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        const auto vars = server_addresses();
        const auto it = vars.find("QX_CURL_TEST_URL");
        ASSERT_NE(it, vars.end()) << "no test server: " << QX_CURL_SERVER_ENV;
        base = it->second;
    }
    std::string base;
};

TEST_F(Transfer, GetsABodyIntoAStream) {
    auto out = std::make_shared<std::ostringstream>();
    session s(nullptr, out);
    s.set_text(curl::option::url, base + "/bytes?n=200000");
    ASSERT_TRUE(s.perform());
    EXPECT_EQ(out->str().size(), 200000u);
    EXPECT_EQ(out->str().substr(0, 5), " !\"#$");
}

// libcurl reads the post body while the transfer runs, long after the caller's
// string is gone.
TEST_F(Transfer, PostsACopyOfTheBody) {
    auto out = std::make_shared<std::ostringstream>();
    session s(nullptr, out);
    s.set_text(curl::option::url, base + "/echo");
    {
        std::string body = sample(5000);
        s.set_post_fields(body);
        body.assign(5000, 'X');
    }
    std::string noise(5000, 'Y');  // likely to reuse the freed block
    ASSERT_TRUE(s.perform());
    EXPECT_EQ(out->str(), "POST 5000\n" + sample(5000));
}

TEST_F(Transfer, UploadsAFileStreamAsTheBody) {
    const std::string content = sample(200000);
    scratch_file file(content);
    auto in = std::make_shared<std::ifstream>(file.path);
    auto out = std::make_shared<std::ostringstream>();
    session s(in, out);
    s.set_text(curl::option::url, base + "/echo");
    s.set_number(curl::option::post, 1);
    ASSERT_TRUE(s.perform());
    EXPECT_EQ(out->str(), "POST 200000\n" + content);
}

TEST_F(Transfer, UploadFromAStreamThatCannotBeReadFails) {
    auto in = std::make_shared<std::ifstream>("/nonexistent/qx-curl-test/input");
    auto out = std::make_shared<std::ostringstream>();
    session s(in, out);
    s.set_text(curl::option::url, base + "/echo");
    s.set_number(curl::option::post, 1);
    EXPECT_FALSE(s.perform());
}

// A body that was not stored is no success: neither when the stream refuses
// the data at once nor when it fails only as it flushes at the end.
TEST_F(Transfer, FailsWhenTheOutputStreamFails) {
    for (const char* path : {"/nonexistent/qx-curl-test/output", "/dev/full"}) {
        auto out = std::make_shared<std::ofstream>(path);
        session s(nullptr, out);
        s.set_text(curl::option::url, base + "/hello");
        EXPECT_FALSE(s.perform()) << path;
    }
}

// libcurl would read the text only up to the NUL and fetch another address.
TEST_F(Transfer, RefusesATextHoldingANulUntilSetAgain) {
    auto out = std::make_shared<std::ostringstream>();
    session s(nullptr, out);
    s.set_text(curl::option::url, base + "/hello" + std::string(1, '\0') + "/elsewhere");
    EXPECT_FALSE(s.perform());
    EXPECT_EQ(out->str(), "");
    // Another option set well leaves the refusal standing.
    s.set_text(curl::option::proxy, "");
    EXPECT_FALSE(s.perform());
    EXPECT_EQ(out->str(), "");
    s.set_text(curl::option::url, base + "/hello");
    ASSERT_TRUE(s.perform());
    EXPECT_EQ(out->str(), "Hello from the test server\n");
}

std::atomic<bool> interrupt_flag{false};
bool interrupted() noexcept { return interrupt_flag.load(); }

TEST_F(Transfer, AnInterruptEndsAStalledTransfer) {
    interrupt_flag = false;
    auto out = std::make_shared<std::ostringstream>();
    session s(nullptr, out);
    s.set_text(curl::option::url, base + "/stall?after=10");
    std::thread raiser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        interrupt_flag = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const bool ok = s.perform(interrupted);
    const auto took = std::chrono::steady_clock::now() - start;
    raiser.join();
    interrupt_flag = false;
    EXPECT_FALSE(ok);
    // Under load the first bytes may not have come yet.
    EXPECT_LE(out->str().size(), 10u);
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
