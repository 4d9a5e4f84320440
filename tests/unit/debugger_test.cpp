// The qx_dbg program as a child process: start-up failures, the error log,
// waiting before exit, the signals that a terminal sends, the terminal's
// settings, and how a run ends.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../support/proc_support.h"

namespace debugger_test {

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

using qx_test::read_file;

using clock_type = std::chrono::steady_clock;
constexpr auto patience = std::chrono::seconds(20);

// Polls condition in small steps; false after the patience runs out.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = clock_type::now() + patience;
    while (!condition()) {
        if (clock_type::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

using qx_test::children_of;

// A pseudo-terminal; its slave side can be the debugger's standard input.
class pseudo_terminal {
public:
    pseudo_terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        if (const char* name = ::ptsname(master)) slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~pseudo_terminal() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    bool echo() const {
        termios t{};
        return ::tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }
    void set_echo(bool on) const {
        termios t{};
        ::tcgetattr(slave, &t);
        t.c_lflag = on ? (t.c_lflag | ECHO) : (t.c_lflag & ~static_cast<tcflag_t>(ECHO));
        ::tcsetattr(slave, TCSANOW, &t);
    }
    // As typed on the keyboard.
    void type(const std::string& text) const {
        ASSERT_EQ(::write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    int master = -1, slave = -1;
};

// One qx_dbg process with pipes on its three standard streams.
class debugger_process {
public:
    explicit debugger_process(const std::vector<std::string>& args) { start(args); }
    // Standard input is the terminal; type on it.
    debugger_process(const std::vector<std::string>& args, const pseudo_terminal& terminal) {
        start(args, terminal.slave);
    }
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
            ::kill(-pid, SIGKILL);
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
    // As a terminal does: to the debugger and every command it started.
    void signal_group(int number) const { ::kill(-pid, number); }
    pid_t id() const { return pid; }

    // Reads standard output until it ends with marker; false after the patience runs out.
    bool wait_for_output(const std::string& marker) {
        const auto deadline = clock_type::now() + patience;
        while (out.size() < marker.size() || out.compare(out.size() - marker.size(), marker.size(), marker) != 0) {
            if (!pump(deadline)) return false;
        }
        return true;
    }

    // After Ctrl+C during a run: waits for the prompt that follows the end of the run;
    // false unless the run ended as an interrupt ends it.
    bool wait_for_interrupted_run() {
        return wait_for_output("ms.\n> ") &&
               out.find("Keyboard Interrupt (Ctrl+C Received)\n\nThe interpreter instance has exited normally with "
                        "exit code 0, up to ") != std::string::npos;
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
    void start(const std::vector<std::string>& args, int terminal = -1) {
        // A child that has already ended must not kill the test with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        // With a standard stream of the test closed a pipe may get its number, and
        // the child's dup2 onto it would then keep close-on-exec.
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]})
            if (*fd <= 2) {
                const int above = ::fcntl(*fd, F_DUPFD_CLOEXEC, 3);
                ::close(*fd);
                *fd = above;
            }
        const std::string program = debugger_path();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            // A group of its own, like a job of a shell, so that signal_group reaches no test;
            // no core files from the commands that Ctrl+\ ends.
            ::setpgid(0, 0);
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::dup2(terminal >= 0 ? terminal : in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        to_child = in[1];
        if (terminal >= 0) close_input();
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
    const std::string fifo = scratch.dir + "/pipe.qx";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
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
        {{"-S", "4294967295", script}, "Fatal Error: stack size 4294967295 cannot be reserved.\n"},
        // Only regular files are scripts: a FIFO would block the start, /dev/zero never ends.
        {{fifo}, "Fatal Error: invalid input file.\n"},
        {{"/dev/zero"}, "Fatal Error: invalid input file.\n"},
    };
    // All started before any is waited for: the start-ups are independent, and each is
    // slow in a sanitized build.
    std::vector<std::unique_ptr<debugger_process>> started;
    for (const startup_failure& c : cases) started.push_back(std::make_unique<debugger_process>(c.args, ""));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const startup_failure& c = cases[i];
        debugger_process& p = *started[i];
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

TEST(Debugger, AProgramTheScriptStartsDoesNotInheritTheLog) {
    scratch_dir scratch;
    const std::string listing = scratch.dir + "/fds";
    const std::string script =
        scratch.write("prog.qx", "system.run(\"ls -l /proc/self/fd > '" + listing + "'\")\n");
    const std::string log = scratch.dir + "/errors.log";
    // The error before the run opens the log; the run's child lists what it holds.
    debugger_process p({"-s", "-l", log, script}, "next\nrun\nquit\n");
    EXPECT_EQ(p.wait_exit(), 0);
    const std::string fds = read_file(listing);
    EXPECT_NE(fds.find("/proc/"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("errors.log"), std::string::npos) << fds;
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
    ASSERT_TRUE(p.wait_for_interrupted_run()) << p.out << p.err;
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

// An error text that merely names a marker is an error like any other.
TEST(Debugger, ScriptTextsNeverPassForMarkers) {
    scratch_dir scratch;
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"QX_SIGINT\n", "line 1: Runtime Error: Use of undefined variable \"QX_SIGINT\".\n>\tQX_SIGINT\n\n"},
        {"QX_DEBUGGER_EXIT\n",
         "line 1: Runtime Error: Use of undefined variable \"QX_DEBUGGER_EXIT\".\n>\tQX_DEBUGGER_EXIT\n\n"},
        {"throw runtime.exception(\"Fatal Error: QX_SIGINT\")\n",
         "Fatal Error: Uncaught exception: Fatal Error: QX_SIGINT\n"},
        {"throw runtime.exception(\"QX_DEBUGGER_EXIT\")\n", "Fatal Error: Uncaught exception: QX_DEBUGGER_EXIT\n"},
    };
    for (const auto& c : cases) {
        const std::string script = scratch.write("prog.qx", c.script);
        debugger_process p({"-s", script}, "run\n");
        EXPECT_EQ(p.wait_exit(), 0) << c.script;
        EXPECT_EQ(p.out.find("instance has exited normally"), std::string::npos) << c.script << p.out;
        EXPECT_NE(p.err.find("The interpreter instance has exited unexpectedly"), std::string::npos) << p.err;
        EXPECT_TRUE(p.err.ends_with(c.error)) << p.err;
    }
}

// A run that the debugger ends stays ended through the script's calls and try
// blocks: no catch part runs.
TEST(Debugger, MarkersEndTheRunThroughTryBlocksAndCalls) {
    scratch_dir scratch;
    auto script_with = [&](const std::string& body) {
        return scratch.write("prog.qx", "function f()\n    try\n        " + body +
                                            "\n    catch e\n        system.out.println(\"caught\")\n    end\nend\n"
                                            "f()\nsystem.out.println(\"after\")\n");
    };

    debugger_process exiting({"-s", script_with("system.exit(5)")}, "run\n");
    EXPECT_EQ(exiting.wait_exit(), 0);
    EXPECT_NE(exiting.out.find("\nThe interpreter instance has exited normally with exit code 5, up to "),
              std::string::npos)
        << exiting.out;
    EXPECT_EQ(exiting.out.find("caught"), std::string::npos);
    EXPECT_EQ(exiting.out.find("after"), std::string::npos);
    EXPECT_EQ(exiting.err, "");

    debugger_process looping({"-s", script_with("while true\n        end")});
    looping.send("run\n");
    ASSERT_TRUE(looping.wait_for_output("Launching new interpreter instance...\n")) << looping.out << looping.err;
    looping.signal(SIGINT);
    ASSERT_TRUE(looping.wait_for_interrupted_run()) << looping.out << looping.err;
    EXPECT_EQ(looping.out.find("caught"), std::string::npos);
    looping.close_input();
    EXPECT_EQ(looping.wait_exit(), 0);
    EXPECT_EQ(looping.err, "");
}

// Compiling runs the top-level code of an imported package: an exit request or
// Ctrl+C there ends the run as it does while the program runs, with the normal
// end text and the code, and nothing reaches standard error or the log.
TEST(Debugger, RequestsWhileCompilingEndTheRunNormally) {
    scratch_dir scratch;
    const std::string log = scratch.dir + "/errors.log";
    const std::string script = scratch.write("prog.qx", "import pkg\nsystem.out.println(\"main\")\n");
    const struct {
        const char* name;
        const char* package;
        int signal;
        const char* end;
    } cases[] = {
        {"exit", "package pkg\nsystem.out.println(\"in package\")\nsystem.exit(5)\n", 0,
         "Compiling...\nin package\n\nThe interpreter instance has exited normally with exit code 5, up to "},
        {"Ctrl+C", "package pkg\nsystem.out.println(\"in package\")\nwhile true\nend\n", SIGINT,
         "Compiling...\nin package\nKeyboard Interrupt (Ctrl+C Received)\n\nThe interpreter instance has exited "
         "normally with exit code 0, up to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write("pkg.qxp", c.package);
        ::unlink(log.c_str());
        debugger_process p({"-s", "-l", log, script});
        // Runs once to the end of the run; a signal goes while the package loops.
        auto run_once = [&] {
            p.send("run\n");
            if (c.signal) {
                ASSERT_TRUE(p.wait_for_output("in package\n")) << p.out << p.err;
                ::usleep(100 * 1000);
                p.signal(c.signal);
            }
            ASSERT_TRUE(p.wait_for_output("ms.\n> ")) << p.out << p.err;
        };
        run_once();
        EXPECT_NE(p.out.find(c.end), std::string::npos) << p.out;
        EXPECT_EQ(p.out.find("main"), std::string::npos) << p.out;
        // The next run compiles again and meets the same request.
        run_once();
        p.close_input();
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(read_file(log), "");
    }
}

// Ctrl+C at a stop ends the run from inside the stopped statement, in a call
// or in a fiber's body: nothing after the stop runs, the breakpoints stay
// (named ones pending again) and the next run stops again.
TEST(Debugger, CtrlCAtAStopEndsTheRun) {
    scratch_dir scratch;
    const std::string script = scratch.write(
        "prog.qx",
        "function f()\n    system.out.println(40 + 2)\n    return 1\nend\n"
        "var fb = fiber.create(f)\nfiber.resume(fb)\nf()\nsystem.out.println(\"aft\" + \"er\")\n");
    const struct {
        const char* breakpoint;
        const char* stop;
    } cases[] = {{"f", "2\tsystem.out.println(40 + 2)\n> "}, {"7", "7\tf()\n> "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.breakpoint);
        debugger_process p({"-s", script});
        p.send(std::string("break ") + c.breakpoint + "\nrun\n");
        ASSERT_TRUE(p.wait_for_output(c.stop)) << p.out << p.err;
        p.signal(SIGINT);
        ASSERT_TRUE(p.wait_for_interrupted_run()) << p.out << p.err;
        // Nothing runs after the stop (f's first call is the fiber's); the line
        // alone, since the run's time may read 42ms.
        EXPECT_EQ(p.out.find("\n42\n", p.out.find("Hit breakpoint")), std::string::npos) << p.out;
        EXPECT_EQ(p.out.find("after"), std::string::npos) << p.out;
        // The breakpoint is still there and stops the next run.
        p.send("run\n");
        ASSERT_TRUE(p.wait_for_output(c.stop)) << p.out << p.err;
        p.close_input();
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(p.err, "");
    }
}

// A finalizer cannot throw: an interrupt met inside one takes effect once the
// release is done, and the statements after it do not run.
TEST(Debugger, InterruptInsideAFinalizerEndsTheRunAfterTheRelease) {
    scratch_dir scratch;
    const std::string script = scratch.write(
        "prog.qx",
        "struct s\n    function finalize()\n        system.out.println(\"finalizing\")\n        while true\n"
        "        end\n    end\nend\nvar a = new s\na = null\nsystem.out.println(\"after\")\n");
    debugger_process p({"-s", script});
    p.send("run\n");
    ASSERT_TRUE(p.wait_for_output("finalizing\n")) << p.out << p.err;
    p.signal(SIGINT);
    ASSERT_TRUE(p.wait_for_interrupted_run()) << p.out << p.err;
    EXPECT_EQ(p.out.find("after"), std::string::npos) << p.out;
    p.close_input();
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.err, "");
}

// Ctrl+C and Ctrl+\ while system.run waits for its command, from the terminal
// (to the whole job) or sent to the debugger alone.
TEST(Debugger, SignalsReachTheDebuggerWhileACommandRuns) {
    scratch_dir scratch;
    const std::string script = scratch.write("prog.qx", "while true\n    system.run(\"sleep 0.3\")\nend\n");
    const struct {
        int number;
        bool whole_job;
    } cases[] = {{SIGINT, true}, {SIGINT, false}, {SIGQUIT, true}, {SIGQUIT, false}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.number == SIGINT ? "SIGINT" : "SIGQUIT") +
                                 (c.whole_job ? " to the job" : " to the debugger");
        debugger_process p({"-s", script});
        p.send("run\n");
        ASSERT_TRUE(p.wait_for_output("Launching new interpreter instance...\n")) << name << p.out << p.err;
        ASSERT_TRUE(eventually([&] { return !children_of(p.id()).empty(); })) << name;
        c.whole_job ? p.signal_group(c.number) : p.signal(c.number);
        if (c.number == SIGQUIT) {
            EXPECT_EQ(p.wait_exit(), 0) << name;
            continue;
        }
        ASSERT_TRUE(p.wait_for_interrupted_run()) << name << p.out << p.err;
        // The command was waited for: nothing left behind, not even a zombie.
        EXPECT_EQ(children_of(p.id()), "") << name;
        p.close_input();
        EXPECT_EQ(p.wait_exit(), 0) << name;
        EXPECT_EQ(p.err, "") << name;
    }
}

// What a script does to the terminal's settings lasts no longer than its run,
// however the run or the debugger ends.
TEST(Debugger, TerminalSettingsComeBackAfterTheRun) {
    scratch_dir scratch;
    const char* const endless = "system.console.echo(false)\nwhile true\nend\n";
    const struct {
        const char* name;
        bool echo_at_start;
        const char* script;
        int signal;
    } cases[] = {
        {"end of the run", true, "system.console.echo(false)\n", 0},
        {"settings of the start, not echo", false, "system.console.echo(true)\n", 0},
        {"failed run", true, "system.console.echo(false)\nundefined_name\n", 0},
        {"Ctrl+C", true, endless, SIGINT},
        {"Ctrl+\\", true, endless, SIGQUIT},
    };
    for (const auto& c : cases) {
        pseudo_terminal terminal;
        ASSERT_GE(terminal.slave, 0) << "no pseudo-terminal";
        terminal.set_echo(c.echo_at_start);
        debugger_process p({"-s", scratch.write("prog.qx", c.script)}, terminal);
        ASSERT_TRUE(p.wait_for_output("> ")) << c.name << p.err;
        terminal.type("run\n");
        if (c.signal != 0) {
            ASSERT_TRUE(eventually([&] { return terminal.echo() != c.echo_at_start; })) << c.name;
            p.signal(c.signal);
        }
        if (c.signal != SIGQUIT) {
            // After a failed run the prompt follows the launch line.
            ASSERT_TRUE(p.wait_for_output("\n> ")) << c.name << p.out << p.err;
            EXPECT_EQ(terminal.echo(), c.echo_at_start) << c.name;
            terminal.type("quit\n");
        }
        EXPECT_EQ(p.wait_exit(), 0) << c.name;
        EXPECT_EQ(terminal.echo(), c.echo_at_start) << c.name;
    }
}

// The script file is read again at each run; whatever it has become since
// start-up, a file that cannot be read is named.
TEST(Debugger, ScriptThatCannotBeReadAtRunIsNamed) {
    const struct {
        const char* name;
        void (*spoil)(const std::string& file);
    } cases[] = {
        {"directory",
         [](const std::string& file) {
             ::unlink(file.c_str());
             ::mkdir(file.c_str(), 0700);
         }},
        {"missing", [](const std::string& file) { ::unlink(file.c_str()); }},
        {"unreadable", [](const std::string& file) { ::chmod(file.c_str(), 0200); }},
        // Opening a pipe that nobody writes to would wait forever.
        {"pipe",
         [](const std::string& file) {
             ::unlink(file.c_str());
             ::mkfifo(file.c_str(), 0600);
         }},
        // A device would never end.
        {"device",
         [](const std::string& file) {
             ::unlink(file.c_str());
             ::symlink("/dev/zero", file.c_str());
         }},
    };
    for (const auto& c : cases) {
        // Permissions do not stop the superuser.
        if (std::string(c.name) == "unreadable" && ::geteuid() == 0) continue;
        scratch_dir scratch;
        const std::string script = scratch.write("prog.qx", "system.out.println(1)\n");
        debugger_process p({"-s", script});
        ASSERT_TRUE(p.wait_for_output("> ")) << c.name << p.err;
        c.spoil(script);
        p.send("run\n");
        p.close_input();
        EXPECT_EQ(p.wait_exit(), 0) << c.name;
        EXPECT_NE(p.err.find("The interpreter instance has exited unexpectedly, up to "), std::string::npos) << p.err;
        const std::string error = "ms.\nFatal Error: " + script + ": No such file or directory\n";
        EXPECT_TRUE(p.err.ends_with(error)) << c.name << ": " << p.err;
    }
}

}  // namespace

}  // namespace debugger_test
