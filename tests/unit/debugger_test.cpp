// The qx_dbg program as a child process: start-up failures, the error log,
// waiting before exit, and the signals that a terminal sends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The test programs live in tests/ of the build tree, qx_dbg at its top.
std::string debugger_path() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/qx_dbg";
}

class scratch_dir {
public:
    scratch_dir() {
        std::string templ = ::testing::TempDir() + "qx_dbg_test_XXXXXX";
        dir = ::mkdtemp(templ.data()) ? templ : "";
    }
    ~scratch_dir() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string file = dir + "/" + name;
        std::ofstream(file) << text;
        return file;
    }
    std::string dir;
};

std::string read_file(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using clock_type = std::chrono::steady_clock;
constexpr auto patience = std::chrono::seconds(20);

// One qx_dbg process with pipes on its three standard streams.
class debugger_process {
public:
    explicit debugger_process(const std::vector<std::string>& args) { start(args); }
    // Runs to the end of the given standard input.
    debugger_process(const std::vector<std::string>& args, const std::string& input) {
        start(args);
        send(input);
        close_input();
    }
    debugger_process(const debugger_process&) = delete;
    debugger_process& operator=(const debugger_process&) = delete;
    ~debugger_process() {
        close_input();
        if (pid > 0 && exit_status < 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (from_out >= 0) ::close(from_out);
        if (from_err >= 0) ::close(from_err);
    }

    void send(const std::string& text) const {
        if (text.empty()) return;
        ASSERT_EQ(::write(to_child, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_input() {
        if (to_child >= 0) ::close(to_child);
        to_child = -1;
    }
    void signal(int number) const { ::kill(pid, number); }

    // Reads standard output until it ends with marker; false after the patience runs out.
    bool wait_for_output(const std::string& marker) {
        const auto deadline = clock_type::now() + patience;
        while (out.size() < marker.size() || out.compare(out.size() - marker.size(), marker.size(), marker) != 0) {
            if (!pump(deadline)) return false;
        }
        return true;
    }

    // Waits for the end of the process and collects the rest of its output; the exit code, or -1.
    int wait_exit() {
        const auto deadline = clock_type::now() + patience;
        while (from_out >= 0 || from_err >= 0)
            if (!pump(deadline)) return -1;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return exit_status = WEXITSTATUS(status);
    }

    std::string out, err;

private:
    void start(const std::vector<std::string>& args) {
        // A child that has already ended must not kill the test with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        const std::string program = debugger_path();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        to_child = in[1];
        from_out = out[0];
        from_err = err[0];
    }

    // Moves what is readable into out and err; false at the deadline.
    bool pump(clock_type::time_point deadline) {
        pollfd fds[2] = {{from_out, POLLIN, 0}, {from_err, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        if (left <= 0 || (from_out < 0 && from_err < 0)) return false;
        if (::poll(fds, 2, static_cast<int>(left)) <= 0) return false;
        drain(fds[0], from_out, out);
        drain(fds[1], from_err, err);
        return true;
    }
    static void drain(const pollfd& p, int& fd, std::string& sink) {
        if (fd < 0 || p.revents == 0) return;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            sink.append(buf, static_cast<std::size_t>(n));
        } else {
            ::close(fd);
            fd = -1;
        }
    }

    pid_t pid = -1;
    int to_child = -1, from_out = -1, from_err = -1;
    int exit_status = -1;
};

struct startup_failure {
    std::vector<std::string> args;
    const char* err;
};

TEST(Debugger, StartUpFailuresEndWithMinusOne) {
    scratch_dir scratch;
    const std::string script = scratch.write("prog.qx", "");
    const startup_failure cases[] = {
        {{}, "Fatal Error: no input file.\n"},
        {{"-s", "-s", script}, "Fatal Error: argument syntax error.\n"},
        {{"--silent", "-s", script}, "Fatal Error: argument syntax error.\n"},
        {{"-i"}, "Fatal Error: argument syntax error.\n"},
        {{"-S"}, "Fatal Error: no input file.\n"},
        {{"-g"}, "Fatal Error: argument syntax error.\n"},
        {{"-x", script}, "Fatal Error: argument syntax error.\n"},
        {{script, "b"}, "Fatal Error: argument syntax error.\n"},
        {{scratch.dir}, "Fatal Error: invalid input file.\n"},
        {{scratch.dir + "/missing.qx"}, "Fatal Error: invalid input file.\n"},
        {{"\"" + script}, "Fatal Error: argument syntax error.\n"},
        {{"-S", "many", script}, "stoul\n"},
        {{"-S", "4294967296", script}, "stoul\n"},
        {{"-S", "-5", script}, "Fatal Error: argument syntax error.\n"},
    };
    for (const startup_failure& c : cases) {
        debugger_process p(c.args, "");
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(p.wait_exit(), 255) << line;
        EXPECT_EQ(p.err, c.err) << line;
        EXPECT_EQ(p.out, "") << line;
    }
}

TEST(Debugger, OptionValuesAreTakenWhateverTheyLookLike) {
    scratch_dir scratch;
    const std::string script = scratch.write("prog.qx", "");
    // -i takes -x as its value, may be repeated, and loses the quotes of its value.
    debugger_process p({"-i", "-x", "-i", "\"lib dir\"", "-v"}, "");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_NE(p.out.find("  Import Path: .;-x;lib dir;"), std::string::npos) << p.out;

    debugger_process quoted({"-s", "-S", "2000", "\"" + script + "\""}, "quit\n");
    EXPECT_EQ(quoted.wait_exit(), 0);
    EXPECT_EQ(quoted.out, "> ");
    EXPECT_EQ(quoted.err, "");
}

TEST(Debugger, LogKeepsPromptErrorsAndTheFinalError) {
    scratch_dir scratch;
    const std::string script = scratch.write("prog.qx", "");
    const std::string log = scratch.dir + "/errors.log";

    debugger_process prompt({"-s", "-l", log, script}, "next\nrmbreak x\nhelp\n");
    EXPECT_EQ(prompt.wait_exit(), 0);
    EXPECT_EQ(read_file(log), "Runtime Error: Please launch a interpreter instance first.\nstoul\n");

    debugger_process failed({"-l", log, scratch.dir}, "");
    EXPECT_EQ(failed.wait_exit(), 255);
    EXPECT_EQ(read_file(log), "Fatal Error: invalid input file.");

    debugger_process unwritable({"-l", scratch.dir + "/no/such/dir/log", scratch.dir}, "");
    EXPECT_EQ(unwritable.wait_exit(), 255);
    EXPECT_EQ(unwritable.err, "Write log failed.\nFatal Error: invalid input file.\n");
}

TEST(Debugger, WaitBeforeExitReadsAKeyFromStandardInput) {
    // The end of input counts as a key.
    debugger_process ended({"-w"}, "");
    EXPECT_EQ(ended.wait_exit(), 255);
    EXPECT_EQ(ended.err, "Fatal Error: no input file.\n\nProcess finished with exit code -1\n\nPress any key to exit...\n");

    // A key waiting in the input ends the wait while the input stays open.
    scratch_dir scratch;
    const std::string script = scratch.write("prog.qx", "");
    debugger_process p({"-w", "-s", script});
    p.send("quit\nk\n");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.err, "\nProcess finished with exit code 0\n\nPress any key to exit...\n");
}

TEST(Debugger, CtrlCAtThePromptGivesANewPrompt) {
    scratch_dir scratch;
    const std::string script = scratch.write("prog.qx", "");
    debugger_process p({"-s", script});
    p.send("break f\n");
    ASSERT_TRUE(p.wait_for_output("Breakpoint 1 pending.\n> ")) << p.out;
    p.signal(SIGINT);
    ASSERT_TRUE(p.wait_for_output("Keyboard Interrupt (Ctrl+C Received)\n> ")) << p.out;
    // Breakpoints survive the interrupt.
    p.send("lsbreak\n");
    p.close_input();
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.out,
              "> Breakpoint 1 pending.\n> Keyboard Interrupt (Ctrl+C Received)\n> ID\tBreakpoint\n\n1\t\"f\"(pending)\n> \n");
}

TEST(Debugger, CtrlCEndsARunningProgram) {
    scratch_dir scratch;
    const std::string script = scratch.write("loop.qx", "var i = 0\nwhile true\n  i += 1\nend\n");
    debugger_process p({"-s", script});
    p.send("run\n");
    ASSERT_TRUE(p.wait_for_output("Launching new interpreter instance...\n")) << p.out << p.err;
    ::usleep(200 * 1000);
    p.signal(SIGINT);
    ASSERT_TRUE(p.wait_for_output("> ")) << p.out << p.err;
    EXPECT_NE(p.out.find("Keyboard Interrupt (Ctrl+C Received)\n\nThe interpreter instance has exited normally with "
                         "exit code 0, up to "),
              std::string::npos)
        << p.out;
    p.close_input();
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.err, "");
}

TEST(Debugger, CtrlBackslashEndsTheProcessAtOnce) {
    scratch_dir scratch;
    const std::string script = scratch.write("prog.qx", "");
    debugger_process p({"-s", script});
    ASSERT_TRUE(p.wait_for_output("> "));
    p.signal(SIGQUIT);
    EXPECT_EQ(p.wait_exit(), 0);
}

}  // namespace
