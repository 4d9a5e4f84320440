#include "rpp/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "rpp/error.h"

extern char** environ;

namespace rpp_impl {

namespace {

// A write to a child that has gone must fail, not end us. Children get the
// default back, unless it was already ignored before we came.
bool sigpipe_ignored_by_us = false;

void ignore_sigpipe() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGPIPE, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigpipe_ignored_by_us = ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
    });
}

bool make_pipe(pipe_pair& pair) noexcept {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pair.read = fds[0];
    pair.write = fds[1];
    return true;
}

// A child's end must not sit on 0, 1 or 2, where another end is put.
bool above_standard(int& fd) noexcept {
    if (fd < 0 || fd > 2) return true;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    ::close(fd);
    fd = moved;
    return true;
}

void close_pipe_end(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool has_zero_byte(const std::string& s) noexcept { return s.find('\0') != std::string::npos; }

[[noreturn]] void cannot_start() { rpp::throw_ex<rpp::runtime_error>("unable to fork subprocess"); }

// posix_spawn's settings, released however the start ends.
struct spawn_settings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool has_actions = false, has_attributes = false;
    spawn_settings() {
        has_actions = ::posix_spawn_file_actions_init(&actions) == 0;
        has_attributes = ::posix_spawnattr_init(&attributes) == 0;
    }
    ~spawn_settings() {
        if (has_actions) ::posix_spawn_file_actions_destroy(&actions);
        if (has_attributes) ::posix_spawnattr_destroy(&attributes);
    }
    spawn_settings(const spawn_settings&) = delete;
    spawn_settings& operator=(const spawn_settings&) = delete;
};

}  // namespace

void close_pipe_pair(pipe_pair& pair) noexcept {
    close_pipe_end(pair.read);
    close_pipe_end(pair.write);
}

void create_process(const process_startup& startup, process_info& info) {
    ignore_sigpipe();
    pipe_pair in, out, err;
    if (!startup.redirect_stdin.handle && !make_pipe(in)) rpp::throw_ex<rpp::runtime_error>("unable to bind stdin");
    if (!startup.redirect_stdout.handle && !make_pipe(out)) {
        close_pipe_pair(in);
        rpp::throw_ex<rpp::runtime_error>("unable to bind stdout");
    }
    if (!startup.merge_output && !startup.redirect_stderr.handle && !make_pipe(err)) {
        close_pipe_pair(in);
        close_pipe_pair(out);
        rpp::throw_ex<rpp::runtime_error>("unable to bind stderr");
    }
    try {
        create_process_impl(startup, info, in, out, err);
    } catch (...) {
        close_pipe_pair(in);
        close_pipe_pair(out);
        close_pipe_pair(err);
        throw;
    }
}

void create_process_impl(const process_startup& startup, process_info& info, pipe_pair& in, pipe_pair& out,
                         pipe_pair& err) {
    // Our ends are close-on-exec already; the child's must not sit where one of
    // the three is put.
    if (!above_standard(in.read) || !above_standard(out.write) || !above_standard(err.write))
        rpp::throw_ex<rpp::runtime_error>("unable to set handle information on stdin");
    // The child's ends: a pipe's, or the descriptor of a redirect slot.
    const int child_in = startup.redirect_stdin.handle.value_or(in.read);
    const int child_out = startup.redirect_stdout.handle.value_or(out.write);
    const int child_err = startup.merge_output ? child_out : startup.redirect_stderr.handle.value_or(err.write);

    // The argument vector exactly as given; a zero byte cannot be passed on.
    if (startup.cmdline.empty()) cannot_start();
    std::vector<char*> argv;
    argv.reserve(startup.cmdline.size() + 1);
    for (const std::string& word : startup.cmdline) {
        if (has_zero_byte(word)) cannot_start();
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    std::vector<char*> envp;
    if (!startup.env.empty()) {
        variables.reserve(startup.env.size());
        for (const auto& [name, value] : startup.env) {
            variables.push_back(name + "=" + value);
            if (has_zero_byte(variables.back())) cannot_start();
        }
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
    }
    if (has_zero_byte(startup.cwd)) cannot_start();

    spawn_settings settings;
    if (!settings.has_actions || !settings.has_attributes) cannot_start();
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    if (sigpipe_ignored_by_us) sigaddset(&defaults, SIGPIPE);
    bool ready = ::posix_spawnattr_setsigmask(&settings.attributes, &none) == 0 &&
                 ::posix_spawnattr_setsigdefault(&settings.attributes, &defaults) == 0 &&
                 ::posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
                 ::posix_spawn_file_actions_adddup2(&settings.actions, child_in, 0) == 0 &&
                 ::posix_spawn_file_actions_adddup2(&settings.actions, child_out, 1) == 0 &&
                 ::posix_spawn_file_actions_adddup2(&settings.actions, child_err, 2) == 0;
    if (ready && startup.cwd != ".")
        ready = ::posix_spawn_file_actions_addchdir_np(&settings.actions, startup.cwd.c_str()) == 0;
    // The child gets its three streams and nothing else: whatever else is open
    // here (a script's files, another child's pipes, descriptors opened by a
    // library without close-on-exec) is closed in the child before the exec.
    if (ready) ready = ::posix_spawn_file_actions_addclosefrom_np(&settings.actions, 3) == 0;
    if (!ready) cannot_start();

    pid_t pid = -1;
    // posix_spawnp reports a failed exec (or chdir) here, in the parent.
    if (::posix_spawnp(&pid, argv[0], &settings.actions, &settings.attributes, argv.data(),
                       envp.empty() ? environ : envp.data()) != 0)
        cannot_start();

    close_pipe_end(in.read);
    close_pipe_end(out.write);
    close_pipe_end(err.write);
    info.pid = pid;
    // glibc's header declares pidfd_open without C linkage; the system call is the same.
    info.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    info.stdin_write = in.write;
    info.stdout_read = out.read;
    info.stderr_read = err.read;
    in.write = out.read = err.read = -1;
}

}  // namespace rpp_impl
