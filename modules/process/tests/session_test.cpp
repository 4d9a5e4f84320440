// Scripts that wait for a child, or read or write its pipes, in qx_dbg while
// Ctrl+C arrives: from the terminal (the whole job, the child included) or sent
// to the debugger alone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// qx_dbg on a script, in a process group of its own as a shell's job is.
class session {
public:
    explicit session(const std::string& script) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        std::vector<std::string> env{std::string("QX_IMPORT_PATH=") + QX_PROCESS_MODULE_DIR};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("QX_IMPORT_PATH=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const char* argv[] = {QX_PROCESS_DEBUGGER, "-s", script.c_str(), nullptr};
        if (::posix_spawn(&pid, QX_PROCESS_DEBUGGER, &actions, &attributes, const_cast<char**>(argv), envp.data()) != 0)
            pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        ::close(in[0]);
        ::close(out[1]);
        to_child = in[1];
        from_child = out[0];
    }
    ~session() {
        if (to_child >= 0) ::close(to_child);
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (from_child >= 0) ::close(from_child);
    }
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    // A debugger that has gone makes the write fail. SIGPIPE is blocked for it
    // (and a pending one taken back) rather than ignored, which would change
    // what the process module's children get.
    void send(const std::string& text) const {
        sigset_t pipe_signal, old;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
        const ssize_t written = ::write(to_child, text.data(), text.size());
        const timespec now{0, 0};
        if (written < 0) ::sigtimedwait(&pipe_signal, nullptr, &now);
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        ASSERT_EQ(written, static_cast<ssize_t>(text.size()));
    }
    // Reads until the output holds text; false after 15 s.
    bool wait_for(const std::string& text) {
        const auto deadline = clock_type::now() + std::chrono::seconds(15);
        while (output.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
            pollfd p{from_child, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[4096];
            const ssize_t n = ::read(from_child, buf, sizeof buf);
            if (n <= 0) return false;
            output.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    int finish() {
        send("quit\n");
        ::close(to_child);
        to_child = -1;
        wait_for("\x01");  // to the end of the output
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid = -1;
    std::string output;

private:
    int to_child = -1, from_child = -1;
};

std::string write_script(const process_test::scratch_dir& dir, const std::string& text) {
    const std::string path = dir.path + "/wait.qx";
    std::ofstream(path) << text;
    return path;
}

// The child marks (with a file) that the wait has begun: the wait closes its
// standard input first, which ends the child's read.
std::string waiting_child(const process_test::scratch_dir& dir, const std::string& then) {
    return "var p = process.exec(\"/bin/sh\", {\"-c\", \"read x; touch '" + dir.path + "/started'; " + then +
           "\"})\n";
}

bool wait_started(const process_test::scratch_dir& dir) {
    return process_test::eventually([&] { return ::access((dir.path + "/started").c_str(), F_OK) == 0; });
}

const char* const interrupted = "Keyboard Interrupt (Ctrl+C Received)\n";
const char* const run_ended = "The interpreter instance has exited normally with exit code 0";

// The run's end once the interrupt was taken: nothing printed after it.
const std::string ended_at_once = std::string(interrupted) + "\n" + run_ended;

// From the terminal the child gets Ctrl+C too: it ends, and so do the wait,
// without its code, and the run; the child is reaped.
TEST(Session, CtrlCFromTheTerminalEndsTheChildAndTheRun) {
    process_test::scratch_dir dir;
    const std::string script = write_script(dir, "import process\n" + waiting_child(dir, "exec sleep 30") +
                                                     "system.out.println(\"waiting\")\n"
                                            "system.out.println(p.wait())\n"
                                            "system.out.println(\"after\")\n");
    const auto start = clock_type::now();
    session s(script);
    ASSERT_GT(s.pid, 0);
    s.send("run\n");
    ASSERT_TRUE(s.wait_for("waiting\n")) << s.output;
    ASSERT_TRUE(wait_started(dir)) << s.output;
    ::kill(-s.pid, SIGINT);
    ASSERT_TRUE(s.wait_for(run_ended)) << s.output;
    EXPECT_NE(s.output.find("waiting\n" + ended_at_once), std::string::npos) << s.output;
    EXPECT_TRUE(process_test::eventually([&] { return process_test::children_of(s.pid).empty(); }))
        << process_test::children_of(s.pid);
    EXPECT_EQ(s.finish(), 0);
    EXPECT_LT(clock_type::now() - start, std::chrono::seconds(10));
}

// Ctrl+C ends a wait, a read or a write that lasts as long as the child does at
// once, whether it reaches the whole job (the child ignores it here) or the
// debugger alone: the wait ends the run itself, a read or a write ends short
// and the run ends before the next statement. The child is left running, and
// reaped once it ends.
TEST(Session, CtrlCEndsAWaitReadOrWriteAtOnceAndLeavesTheChildRunning) {
    // Each child ignores SIGINT and never ends by itself; it marks when it runs.
    const struct {
        const char* name;
        const char* child;  // %s: the marker file
        const char* blocks;  // the statement that blocks
    } calls[] = {
        {"wait", "trap '' INT; read x; touch '%s'; exec sleep 1000", "system.out.println(p.wait())\n"},
        {"read", "trap '' INT; touch '%s'; exec sleep 1000", "var line = p.out().getline()\n"},
        // The child never reads: the write stalls once the pipe is full.
        {"write", "trap '' INT; touch '%s'; exec sleep 1000",
         "var big = \"x\"\nfor i = 0, i < 20, ++i\n    big = big + big\nend\n"
         "system.out.println(\"writing\")\np.in().write(big)\n"},
    };
    for (const auto& call : calls) {
        for (const bool whole_job : {true, false}) {
            const std::string name = std::string(call.name) + (whole_job ? ", whole job" : ", debugger alone");
            process_test::scratch_dir dir;
            std::string child(call.child);
            child.replace(child.find("%s"), 2, dir.path + "/started");
            const std::string script =
                write_script(dir, "import process\nvar p = process.exec(\"/bin/sh\", {\"-c\", \"" + child +
                                      "\"})\nsystem.out.println(\"waiting\")\n" + call.blocks +
                                      "system.out.println(\"after\")\n");
            session s(script);
            ASSERT_GT(s.pid, 0) << name;
            s.send("run\n");
            ASSERT_TRUE(s.wait_for(std::string(call.name) == "write" ? "writing\n" : "waiting\n"))
                << name << s.output;
            ASSERT_TRUE(wait_started(dir)) << name << s.output;
            // Time to reach the call that blocks.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto sent = clock_type::now();
            ::kill(whole_job ? -s.pid : s.pid, SIGINT);
            ASSERT_TRUE(s.wait_for(run_ended)) << name << s.output;
            EXPECT_LT(clock_type::now() - sent, std::chrono::seconds(5)) << name;
            EXPECT_NE(s.output.find(ended_at_once), std::string::npos) << name << s.output;
            EXPECT_EQ(s.output.find("after"), std::string::npos) << name << s.output;
            // Still running, then reaped once it ends: no zombie stays.
            const std::string left = process_test::children_of(s.pid);
            ASSERT_EQ(std::count(left.begin(), left.end(), ':'), 1) << name << left;
            EXPECT_NE(left.substr(left.find(':') + 1, 1), "Z") << name << left;
            ::kill(std::stoi(left), SIGKILL);
            EXPECT_TRUE(process_test::eventually([&] { return process_test::children_of(s.pid).empty(); }))
                << name << process_test::children_of(s.pid);
            EXPECT_EQ(s.finish(), 0) << name;
        }
    }
}

}  // namespace
