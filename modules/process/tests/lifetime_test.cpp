// Children and descriptors are never left behind: a thousand runs, released
// children that still run, teardown that leaves a child running.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "rpp/process.h"
#include "support.h"

namespace {

using process_test::children_of;

bool alive(pid_t pid) {
    const std::string stat = process_test::read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end_of_name = stat.rfind(')');
    return end_of_name != std::string::npos && stat.compare(end_of_name + 1, 3, " Z ") != 0;
}

TEST(Lifetime, AThousandRunsLeaveNoZombieAndNoDescriptor) {
    ASSERT_TRUE(process_test::eventually([] { return children_of(::getpid()).empty(); }));
    const int fds_before = process_test::open_fds();
    // Twenty threads share the runs: starting a program is slow on a busy machine.
    std::vector<std::thread> runners;
    std::atomic<int> failures{0};
    for (int t = 0; t < 20; ++t)
        runners.emplace_back([&failures, t] {
            for (int i = 0; i < 50; ++i) {
                auto p = rpp::process::exec("/bin/true", {});
                switch ((i + t) % 4) {
                    case 0: failures += p->wait() != 0; break;
                    case 1: p->has_exited(); break;
                    case 2: p->in() << "x"; break;
                    default: break;  // released at once, most likely still running
                }
            }
        });
    for (std::thread& t : runners) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(process_test::eventually([] { return children_of(::getpid()).empty(); }))
        << children_of(::getpid());
    EXPECT_TRUE(process_test::eventually([&] { return process_test::open_fds() == fds_before; }))
        << process_test::open_fds() << " descriptors, " << fds_before << " before";
}

// Releasing a process neither waits for nor ends its child; once the child
// ends it is reaped all the same.
TEST(Lifetime, AReleasedChildRunsOnAndIsReapedWhenItEnds) {
    pid_t pid = -1;
    {
        auto p = rpp::process::exec("/bin/sleep", {"0.5"});
        pid = p->id();
    }
    EXPECT_TRUE(alive(pid));
    ASSERT_TRUE(process_test::eventually([&] { return children_of(::getpid()).empty(); }))
        << children_of(::getpid());
}

// A released child whose output nobody reads ends when it writes (SIGPIPE is
// its default) and is reaped.
TEST(Lifetime, AWriterWithoutAReaderEnds) {
    {
        auto p = rpp::process::exec("/usr/bin/yes", {});
        char buf[16];
        p->out().read(buf, sizeof buf);
    }
    EXPECT_TRUE(process_test::eventually([] { return children_of(::getpid()).empty(); }))
        << children_of(::getpid());
}

}  // namespace
