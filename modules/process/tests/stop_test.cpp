// A requested stop ends a wait, a read or a write that lasts as long as the
// child does, at once and without harm: the child runs on, nothing it wrote is
// lost, and once the request is withdrawn everything goes on as before.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "rpp/process.h"
#include "rpp/stop.h"
#include "support.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::atomic<bool> stop_flag{false};
bool flag_raised() noexcept { return stop_flag.load(); }

// Installs the check for one test; the request comes from another thread after
// a moment, as a wait's time limit does (no signal reaches the waiting thread).
class Stop : public ::testing::Test {
protected:
    void SetUp() override {
        stop_flag = false;
        rpp_impl::set_stop_check(flag_raised);
    }
    void TearDown() override {
        if (raiser.joinable()) raiser.join();
        rpp_impl::set_stop_check(nullptr);
        stop_flag = false;
    }
    void raise_soon() {
        raiser = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop_flag = true;
        });
    }
    std::thread raiser;
};

TEST_F(Stop, AWaitEndsWithoutACodeAndTheChildRunsOn) {
    auto p = rpp::process::exec("/bin/sh", {"-c", "trap '' INT TERM; exec sleep 30"});
    raise_soon();
    const auto start = clock_type::now();
    EXPECT_EQ(p->wait(), std::nullopt);
    EXPECT_LT(clock_type::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(p->has_exited());
    // Asked again, the wait reports nothing while the request stands...
    EXPECT_EQ(p->wait(), std::nullopt);
    stop_flag = false;
    p->kill(true);
    // ...and the code once it is withdrawn.
    EXPECT_EQ(p->wait(), 128 + SIGKILL);
}

TEST_F(Stop, AReadEndsAsAFailedOneAndLosesNothing) {
    auto p = rpp::process::exec("/bin/sh", {"-c", "read x; echo late"});
    raise_soon();
    std::string line;
    const auto start = clock_type::now();
    EXPECT_FALSE(std::getline(p->out(), line));
    EXPECT_LT(clock_type::now() - start, std::chrono::seconds(5));
    stop_flag = false;
    p->out().clear();
    p->in() << "go\n";
    ASSERT_TRUE(std::getline(p->out(), line));
    EXPECT_EQ(line, "late");
    EXPECT_EQ(p->wait(), 0);
}

TEST_F(Stop, AWriteToAChildThatDoesNotReadEndsShort) {
    auto p = rpp::process::exec("/bin/sh", {"-c", "read x; exec cat"});
    raise_soon();
    const std::string block(1 << 22, 'x');
    const auto start = clock_type::now();
    p->in().write(block.data(), static_cast<std::streamsize>(block.size()));
    EXPECT_TRUE(p->in().bad());
    EXPECT_LT(clock_type::now() - start, std::chrono::seconds(5));
    stop_flag = false;
    EXPECT_EQ(p->wait(), 0);
}

// Nothing installed: nothing stops.
TEST(StopUnset, NoCheckNeverStops) {
    rpp_impl::set_stop_check(nullptr);
    EXPECT_FALSE(rpp_impl::stop_requested());
    auto p = rpp::process::exec("/bin/sh", {"-c", "sleep 0.2; exit 3"});
    EXPECT_EQ(p->wait(), 3);
}

}  // namespace
