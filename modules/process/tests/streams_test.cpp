// The pipe streams: buffering, putting back, the block fast path against the
// character path, unbuffered writes, failures, and calls cut short by signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rpp/fd_io.h"
#include "rpp/fd_streams.h"
#include "support.h"

namespace {

struct pipe_ends {
    int read = -1, write = -1;
    pipe_ends() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~pipe_ends() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

TEST(PipeStreams, AnEmptyHandleIsAtEndAtOnce) {
    rpp::fdistream in(-1);
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(in.eof());
}

TEST(PipeStreams, AShortWriterGivesWhatItWroteThenTheEnd) {
    pipe_ends p;
    ASSERT_EQ(::write(p.write, "abc", 3), 3);
    p.close_write();
    rpp::fdistream in(p.read);
    char buf[10];
    in.read(buf, sizeof buf);
    EXPECT_EQ(in.gcount(), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_TRUE(in.eof());
}

// After a refill the last four characters of the earlier read can be put back.
TEST(PipeStreams, FourCharactersSurviveARefill) {
    pipe_ends p;
    std::string data(1024, 'x');
    data += "0123456789";
    std::memcpy(data.data() + 1020, "wxyz", 4);
    ASSERT_EQ(::write(p.write, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    rpp::fdistream in(p.read);
    for (int i = 0; i < 1024; ++i) in.get();
    EXPECT_EQ(in.peek(), '0');  // the refill
    for (const char expected : {'z', 'y', 'x', 'w'}) {
        in.unget();
        ASSERT_TRUE(in.good());
        EXPECT_EQ(in.peek(), expected);
    }
    in.unget();
    EXPECT_TRUE(in.fail());
}

// A source that hands out its bytes in chunks of random sizes, as a pipe does.
class chunked_source final : public rpp_impl::byte_source {
public:
    chunked_source(std::string data, unsigned seed) : data(std::move(data)), random(seed) {}
    long read_some(char* buf, std::size_t n) override {
        if (at == data.size()) return 0;
        const std::size_t step = std::min({n, data.size() - at, std::size_t{1} + random() % 3000});
        std::memcpy(buf, data.data() + at, step);
        at += step;
        return static_cast<long>(step);
    }

private:
    std::string data;
    std::size_t at = 0;
    std::mt19937 random;
};

// The input buffer with the standard block read: every block through underflow.
class character_path_buf : public rpp::fdinbuf {
public:
    using rpp::fdinbuf::fdinbuf;

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override { return std::streambuf::xsgetn(s, n); }
};

// Reads, single characters and put-backs in a random mix give the same through
// the block fast path as through the character path.
TEST(PipeStreams, BlockReadsMatchTheCharacterPath) {
    std::string data(300000, '\0');
    std::mt19937 random(7);
    for (char& c : data) c = static_cast<char>(random());
    const std::streamsize sizes[] = {0, 1, 3, 4, 5, 1023, 1024, 1025, 1028, 4096, 70000};
    for (unsigned round = 0; round < 20; ++round) {
        chunked_source fast_source(data, round), plain_source(data, round + 100);
        rpp::fdinbuf fast_buf(fast_source);
        character_path_buf plain_buf(plain_source);
        std::istream fast(&fast_buf), plain(&plain_buf);
        std::mt19937 steps(round);
        while (plain.good() && fast.good()) {
            const unsigned what = steps() % 4;
            if (what == 0) {
                EXPECT_EQ(fast.get(), plain.get());
            } else if (what == 1) {
                // Up to four characters can always be put back; both paths then
                // give them again.
                const int count = static_cast<int>(steps() % 5);
                for (int i = 0; i < count; ++i) {
                    fast.unget();
                    plain.unget();
                }
                ASSERT_EQ(fast.fail(), plain.fail());
                if (fast.fail()) {
                    fast.clear();
                    plain.clear();
                    continue;
                }
                for (int i = 0; i < count; ++i) ASSERT_EQ(fast.get(), plain.get());
            } else {
                const std::streamsize n = sizes[steps() % std::size(sizes)];
                std::string a(static_cast<std::size_t>(n), '\0'), b = a;
                fast.read(a.data(), n);
                plain.read(b.data(), n);
                ASSERT_EQ(fast.gcount(), plain.gcount());
                ASSERT_EQ(a, b);
            }
            ASSERT_EQ(fast.eof(), plain.eof());
        }
        EXPECT_TRUE(fast.eof() && plain.eof()) << "round " << round;
    }
}

// A sink that records each write.
class recording_sink final : public rpp_impl::byte_sink {
public:
    std::size_t write_all(const char* buf, std::size_t n) override {
        writes.emplace_back(buf, n);
        return n;
    }
    std::vector<std::string> writes;
};

TEST(PipeStreams, OutputIsWrittenAtOnceAndNotKept) {
    recording_sink sink;
    rpp::fdostream out(sink);
    out.put('a');
    out.write("bcdef", 5);
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"a", "bcdef"}));

    // Through a pipe: readable with no flush.
    pipe_ends p;
    rpp::fdostream piped(p.write);
    piped << "now";
    char buf[8];
    ASSERT_EQ(::read(p.read, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "now");
}

TEST(PipeStreams, AWriteWithNoReaderMarksTheStreamBad) {
    struct sigaction old {}, ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    pipe_ends p;
    p.close_read();
    rpp::fdostream out(p.write);
    out.write("abc", 3);
    EXPECT_TRUE(out.bad());
    out.clear();
    out.put('x');
    EXPECT_TRUE(out.bad());
    ::sigaction(SIGPIPE, &old, nullptr);
}

// A signal every 200 microseconds, with a handler that does not restart calls.
class signal_storm {
public:
    signal_storm() {
        struct sigaction action {};
        action.sa_handler = [](int) { hits = 1; };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &old);
        const itimerval every{{0, 200}, {0, 200}};
        ::setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~signal_storm() {
        const itimerval stop{};
        ::setitimer(ITIMER_REAL, &stop, nullptr);
        ::sigaction(SIGALRM, &old, nullptr);
    }
    static inline volatile sig_atomic_t hits = 0;

private:
    struct sigaction old {};
};

// Blocking reads and writes that signals interrupt over and over still move
// every byte, in order: interrupted calls are repeated and short writes finished.
TEST(PipeStreams, SignalsNeitherLoseNorCutData) {
    std::string data(4 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 12));
    pipe_ends p;
    std::string got;
    signal_storm storm;
    // The reader is slow, so the writer blocks and is cut short again and again.
    std::thread reader([&] {
        rpp::fdistream in(p.read);
        char buf[3000];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
            got.append(buf, static_cast<std::size_t>(in.gcount()));
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    EXPECT_EQ(rpp_impl::write_all(p.write, data.data(), data.size()), data.size());
    p.close_write();
    reader.join();
    EXPECT_GT(signal_storm::hits, 0);
    EXPECT_TRUE(got == data);
}

}  // namespace
