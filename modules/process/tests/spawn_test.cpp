// Children started from real programs: arguments, environment, working folder,
// merged errors, exit codes, termination, and the starts that fail.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rpp/process.h"
#include "support.h"

namespace {

using process_test::read_all;
using words = std::vector<std::string>;

// The first word of line becomes the program and the rest its arguments; at(0) throws on an empty
// list, before begin() + 1 could step past its end. The optional hook runs last, on a builder that
// already has its command. Being a plain function pointer, it accepts only lambdas that capture
// nothing.
std::shared_ptr<rpp::process> start(const words& line, void (*more)(rpp::process_builder&) = nullptr) {
    rpp::process_builder b;
    b.cmd(line.at(0));
    b.arg(words(line.begin() + 1, line.end()));
    if (more) more(b);
    return rpp::process::start(b);
}

// Each argument arrives as one, byte for byte: no joining, no shell, no quoting.
TEST(Spawn, ArgumentsArriveExactlyAsGiven) {
    const words cases[] = {
        {"a b", "c"},
        {"", "", "x", ""},
        {"\"quoted\"", "'single'", "back\\slash", "\\\""},
        {"$HOME", "*", "a;b", "`x`", "|", ">out"},
        {"tab\there", "new\nline", " lead", "trail "},
        {"\xc3\xa9t\xc3\xa9", "\x01\x7f\xff"},
        {},
    };
    for (const words& args : cases) {
        // With sh -c, the word after the script becomes $0, so the extra "sh" fills that place and
        // the arguments under test start at $1. "for a" without a list walks those arguments, and
        // the brackets make borders and empty ones visible: {"a b", "c"} prints [a b][c], and {}
        // prints nothing.
        words line{"/bin/sh", "-c", "for a; do printf '[%s]' \"$a\"; done", "sh"};
        line.insert(line.end(), args.begin(), args.end());
        auto p = start(line);
        std::string expected;
        for (const std::string& a : args) expected += "[" + a + "]";
        EXPECT_EQ(read_all(p->out()), expected);
        EXPECT_EQ(p->wait(), 0);
    }
    // exec appends every argument to the program.
    auto p = rpp::process::exec("/bin/echo", {"x  y", "", "z"});
    // echo puts one space between arguments, so the empty middle one shows as two spaces in a row
    // between y and z.
    EXPECT_EQ(read_all(p->out()), "x  y  z\n");
    EXPECT_EQ(p->wait(), 0);
}

TEST(Spawn, AProgramWithoutAFolderIsSearchedOnThePath) {
    auto p = rpp::process::exec("echo", {"found"});
    EXPECT_EQ(read_all(p->out()), "found\n");
}

TEST(Spawn, EnvironmentIsInheritedOrExactlyTheGivenVariables) {
    ::setenv("QX_PROCESS_TEST_VARIABLE", "inherited value", 1);
    auto inherited = rpp::process::exec("/usr/bin/env", {});
    // The line breaks on both sides demand a whole line, so a longer name ending the same way
    // cannot match; the variable must therefore not be the first that env prints.
    EXPECT_NE(read_all(inherited->out()).find("\nQX_PROCESS_TEST_VARIABLE=inherited value\n"), std::string::npos);

    // A single given variable replaces the whole inherited environment: the output is K=1 and
    // nothing more.
    auto one = start({"/usr/bin/env"}, [](rpp::process_builder& b) { b.env("K", "1"); });
    EXPECT_EQ(read_all(one->out()), "K=1\n");

    // The first value set for a name wins, so the second A is dropped. A value may itself hold
    // spaces and an equals sign, and an empty value still yields a variable.
    auto two = start({"/usr/bin/env"}, [](rpp::process_builder& b) {
        b.env("A", "x y=z");
        b.env("EMPTY", "");
        b.env("A", "ignored");
    });
    const std::string text = read_all(two->out());
    // Either order passes, because the order of the variables is not part of what is promised.
    EXPECT_TRUE(text == "A=x y=z\nEMPTY=\n" || text == "EMPTY=\nA=x y=z\n") << text;
    ::unsetenv("QX_PROCESS_TEST_VARIABLE");
}

TEST(Spawn, TheWorkingFolderIsTheBuildersOrOurs) {
    process_test::scratch_dir scratch;
    ASSERT_FALSE(scratch.path.empty());
    // Static, because the lambda below must convert to a function pointer and so cannot capture a
    // local variable.
    static std::string folder;
    folder = scratch.path;
    auto there = start({"/bin/pwd"}, [](rpp::process_builder& b) { b.dir(folder); });
    EXPECT_EQ(read_all(there->out()), folder + "\n");

    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    auto ours = rpp::process::exec("/bin/pwd", {});
    EXPECT_EQ(read_all(ours->out()), std::string(here) + "\n");
}

TEST(Spawn, MergedErrorsComeOnOutputInOrder) {
    auto p = start({"/bin/sh", "-c", "echo one; echo two >&2; echo three; echo four >&2"},
                   [](rpp::process_builder& b) { b.merge_output(true); });
    EXPECT_EQ(read_all(p->out()), "one\ntwo\nthree\nfour\n");
    // With merging on, the error stream is at its end from the start, since both echoes to it went
    // to the output pipe.
    EXPECT_EQ(p->err().get(), std::char_traits<char>::eof());
    EXPECT_EQ(p->wait(), 0);

    auto apart = rpp::process::exec("/bin/sh", {"-c", "echo o; echo e >&2"});
    // Reading errors to their end before touching output works here because the output is tiny. A
    // child that filled the output pipe would block and never close its error stream.
    EXPECT_EQ(read_all(apart->err()), "e\n");
    EXPECT_EQ(read_all(apart->out()), "o\n");
}

TEST(Spawn, ExitCodesAndSignals) {
    // Death by a signal is reported as 128 plus its number, as shells do: SIGTERM is 15 and gives
    // 143, SIGINT is 2 and gives 130.
    const struct {
        words line;
        int code;
    } cases[] = {
        {{"/bin/true"}, 0},
        {{"/bin/false"}, 1},
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"/bin/sh", "-c", "exit 255"}, 255},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
        {{"/bin/sh", "-c", "kill -INT $$"}, 128 + SIGINT},
    };
    for (const auto& c : cases) {
        auto p = start(c.line);
        EXPECT_EQ(p->wait(), c.code) << c.line.back();
        // A child can be reaped just once, so the second wait has to give the code remembered from
        // the first.
        EXPECT_EQ(p->wait(), c.code) << "twice: " << c.line.back();
        EXPECT_TRUE(p->has_exited());
    }
}

TEST(Spawn, KillReportsTheSignalNotSuccess) {
    auto p = rpp::process::exec("/bin/sleep", {"30"});
    EXPECT_FALSE(p->has_exited());
    p->kill(false);
    // SIGKILL is 9, so the code is 137; a sleep that ran its course would have given 0.
    EXPECT_EQ(p->wait(), 128 + SIGKILL);
    EXPECT_TRUE(p->has_exited());
    p->kill(true);  // after the end: nothing
    EXPECT_EQ(p->wait(), 128 + SIGKILL);
}

TEST(Spawn, HasExitedBeforeAndAfter) {
    auto p = rpp::process::exec("/bin/sleep", {"0.3"});
    EXPECT_FALSE(p->has_exited());
    // Asked twice, since asking must neither wait for the child nor change the later answer.
    EXPECT_FALSE(p->has_exited());
    EXPECT_EQ(p->wait(), 0);
    EXPECT_TRUE(p->has_exited());
    // Without a wait it turns true by itself once the child ends.
    auto q = rpp::process::exec("/bin/true", {});
    EXPECT_TRUE(process_test::eventually([&] { return q->has_exited(); }));
    EXPECT_EQ(q->wait(), 0);
}

TEST(Spawn, FailedStartsRaiseThePartsTextAndLeaveNothingOpen) {
    // Children that earlier tests released are reaped by a thread whose
    // descriptors go with the last of them: they must be gone before counting.
    ASSERT_TRUE(process_test::eventually([] { return process_test::children_of(::getpid()).empty(); }));
    // A child vanishes from the list before the reaping thread has closed its descriptors; the
    // pause gives it time, or the count below would start too high.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int fds_before = process_test::open_fds();
    const std::string before = process_test::children_of(::getpid());
    // Each case breaks one thing and keeps the rest valid, hence the "." folder in all but the
    // last. The explicit length 3 keeps the zero byte inside the string, which would otherwise end
    // after its first letter.
    const struct {
        const char* name;
        words line;
        const char* dir;
    } cases[] = {
        {"missing program", {"/nonexistent/program"}, "."},
        {"missing on the path", {"qx-no-such-program-anywhere"}, "."},
        {"a folder", {"/"}, "."},
        {"empty program", {""}, "."},
        {"empty command line", {}, "."},
        {"zero byte in an argument", {"/bin/echo", std::string("a\0b", 3)}, "."},
        {"missing working folder", {"/bin/true"}, "/nonexistent/folder"},
    };
    for (const auto& c : cases) {
        rpp::process_builder b;
        // For the empty command line the builder gets no command at all; c.line[0] would be
        // undefined there.
        if (!c.line.empty()) {
            b.cmd(c.line[0]);
            b.arg(words(c.line.begin() + 1, c.line.end()));
        }
        b.dir(c.dir);
        try {
            rpp::process::start(b);
            ADD_FAILURE() << c.name << ": started";
        } catch (const std::exception& e) {
            // The same text is expected whatever went wrong, whether in the lookup, the arguments
            // or the folder.
            EXPECT_STREQ(e.what(), "Runtime Error: unable to fork subprocess") << c.name;
        }
    }
    // Compared after all the cases, so a descriptor or child left by any one of them shows up
    // here.
    EXPECT_EQ(process_test::open_fds(), fds_before);
    EXPECT_EQ(process_test::children_of(::getpid()), before);
}

// A write to a child that has ended fails; it does not end us.
TEST(Spawn, WritingToAnEndedChildFailsQuietly) {
    auto p = rpp::process::exec("/bin/true", {});
    ASSERT_TRUE(process_test::eventually([&] { return p->has_exited(); }));
    // One mebibyte, more than a pipe holds by default, so the write could not complete merely by
    // filling the buffer.
    const std::string block(1 << 20, 'x');
    p->in().write(block.data(), static_cast<std::streamsize>(block.size()));
    EXPECT_TRUE(p->in().bad());
    EXPECT_EQ(p->wait(), 0);
    // After a wait our end of its standard input is closed: writes fail too.
    auto q = rpp::process::exec("/bin/cat", {});
    // cat ends only when its input does, so this wait returns only because it closes our end of
    // the pipe first.
    EXPECT_EQ(q->wait(), 0);
    q->in() << "late";
    EXPECT_TRUE(q->in().bad());
}

// A child gets its three streams and nothing else: neither a descriptor of
// ours opened without close-on-exec nor another child's pipes. ls lists its
// own: 0, 1, 2 and the one it reads the folder through.
TEST(Spawn, ChildrenInheritOnlyTheirThreeStreams) {
    const int file = ::open("/dev/null", O_RDONLY);
    int pipe_ends[2];
    ASSERT_GE(file, 0);
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // Stays alive through the loop, so that its pipes are open in our process while each later
    // child starts.
    auto other = rpp::process::exec("/bin/cat", {});
    const struct {
        const char* name;
        void (*more)(rpp::process_builder&);
    } cases[] = {
        {"plain", nullptr},
        {"merged", [](rpp::process_builder& b) { b.merge_output(true); }},
        {"elsewhere", [](rpp::process_builder& b) { b.dir("/"); }},
    };
    for (const auto& c : cases) {
        auto p = start({"/bin/ls", "/proc/self/fd"}, c.more);
        // ls sorts its entries, and each leaked descriptor would add a line to these four.
        EXPECT_EQ(read_all(p->out()), "0\n1\n2\n3\n") << c.name;
        EXPECT_EQ(p->wait(), 0) << c.name;
    }
    // Waiting closes the input of cat, which lets it finish with 0.
    EXPECT_EQ(other->wait(), 0);
    ::close(file);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// We ignore SIGPIPE; children get its default back, and our signal mask is not theirs.
TEST(Spawn, ChildrenStartWithDefaultSignals) {
    // SIGUSR1 is blocked just around the start, so the child is created while our mask is not
    // empty; the old mask returns right after.
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
    // /proc/self is resolved by grep, so these are the masks of the child and not ours.
    auto p = rpp::process::exec("/bin/grep", {"-E", "^Sig(Ign|Blk)", "/proc/self/status"});
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    const std::string text = read_all(p->out());
    // A null new action makes sigaction report the current one without changing it.
    struct sigaction now {};
    ::sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    // Bit 12 of the masks is SIGPIPE, bit 9 SIGUSR1.
    const auto mask = [&](const char* name) {
        const std::size_t at = text.find(name);
        // Each name passed in is seven characters long with its colon, so at + 7 is where the
        // value starts; stoull skips the tab and reads hexadecimal. A missing line gives all ones,
        // which fails both checks below instead of passing them unnoticed.
        return at == std::string::npos ? ~0ull : std::stoull(text.substr(at + 7), nullptr, 16);
    };
    // Only the SIGPIPE bit, 0x1000, is tested here, as other signals may be ignored for reasons
    // outside this test. The blocked mask must be zero as a whole; an inherited SIGUSR1 would show
    // as 0x200.
    EXPECT_EQ(mask("SigIgn:") & (1ull << (SIGPIPE - 1)), 0u) << text;
    EXPECT_EQ(mask("SigBlk:"), 0u) << text;
}

}  // namespace
