// Scripts that wait for a child in qx_dbg while Ctrl+C arrives: from the
// terminal (the whole job, the child included) or sent to the debugger alone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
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
        ::signal(SIGPIPE, SIG_IGN);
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

    void send(const std::string& text) const {
        ASSERT_EQ(::write(to_child, text.data(), text.size()), static_cast<ssize_t>(text.size()));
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

// From the terminal the child gets Ctrl+C too: it ends, the wait reports
// 128 + SIGINT, and the run ends before its next statement.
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
    EXPECT_NE(s.output.find(std::string("waiting\n") + interrupted + "130\n"), std::string::npos) << s.output;
    EXPECT_EQ(s.output.find("after"), std::string::npos) << s.output;
    EXPECT_EQ(process_test::children_of(s.pid), "");
    EXPECT_EQ(s.finish(), 0);
    EXPECT_LT(clock_type::now() - start, std::chrono::seconds(10));
}

// Sent to the debugger alone, the interrupt waits for the child's own end, as
// the wait does not look at it; then the run ends.
TEST(Session, CtrlCToTheDebuggerAloneIsTakenAfterTheWait) {
    process_test::scratch_dir dir;
    const std::string script = write_script(dir, "import process\n" + waiting_child(dir, "sleep 0.5") +
                                                     "system.out.println(\"waiting\")\n"
                                            "system.out.println(p.wait())\n"
                                            "system.out.println(\"after\")\n");
    session s(script);
    ASSERT_GT(s.pid, 0);
    s.send("run\n");
    ASSERT_TRUE(s.wait_for("waiting\n")) << s.output;
    ASSERT_TRUE(wait_started(dir)) << s.output;
    ::kill(s.pid, SIGINT);
    ASSERT_TRUE(s.wait_for(run_ended)) << s.output;
    EXPECT_NE(s.output.find(std::string("waiting\n") + interrupted + "0\n"), std::string::npos) << s.output;
    EXPECT_EQ(s.output.find("after"), std::string::npos) << s.output;
    EXPECT_EQ(process_test::children_of(s.pid), "");
    EXPECT_EQ(s.finish(), 0);
}

}  // namespace
