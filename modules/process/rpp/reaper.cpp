#include "rpp/reaper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rpp_impl {

namespace {

// True once pid is reaped (or is not ours to reap).
bool reaped_now(pid_t pid, int options) noexcept {
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, options);
    } while (got < 0 && errno == EINTR);
    return got != 0;
}

// Starts fn on a thread of its own that takes no signals: a signal meant for the
// interpreter's thread must reach that thread.
template <class Fn>
bool start_quiet_thread(Fn fn) noexcept {
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    bool started = true;
    try {
        std::thread(std::move(fn)).detach();
    } catch (...) {
        started = false;
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return started;
}

// One thread watches the pidfds of every released child that still runs.
class reaper {
public:
    // False when there is no watcher thread to take the child.
    bool add(pid_t pid, int pidfd) {
        std::lock_guard<std::mutex> lock(guard);
        if (!running) {
            if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
            // The thread takes the lock first thing, so it finds the child.
            children.emplace_back(pid, pidfd);
            running = start_quiet_thread([this] { run(); });
            if (!running) {
                children.pop_back();
                ::close(wake[0]);
                ::close(wake[1]);
                wake[0] = wake[1] = -1;
                return false;
            }
            return true;
        }
        children.emplace_back(pid, pidfd);
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &byte, 1);
        return true;
    }

private:
    // Ends (closing its pipe) once no child is left to watch; add starts it again.
    void run() {
        std::vector<pollfd> fds;
        std::vector<std::pair<pid_t, int>> watched;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(guard);
                if (children.empty()) {
                    ::close(wake[0]);
                    ::close(wake[1]);
                    wake[0] = wake[1] = -1;
                    running = false;
                    return;
                }
                watched = children;
            }
            fds.assign(1, pollfd{wake[0], POLLIN, 0});
            for (const auto& child : watched) fds.push_back({child.second, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            char drain[64];
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
            std::lock_guard<std::mutex> lock(guard);
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0 || !reaped_now(watched[i - 1].first, WNOHANG)) continue;
                ::close(watched[i - 1].second);
                std::erase(children, watched[i - 1]);
            }
        }
    }

    std::mutex guard;
    int wake[2] = {-1, -1};
    bool running = false;
    std::vector<std::pair<pid_t, int>> children;
};

}  // namespace

void reap_later(pid_t pid, int pidfd) noexcept {
    if (reaped_now(pid, WNOHANG)) {
        if (pidfd >= 0) ::close(pidfd);
        return;
    }
    if (pidfd >= 0) {
        try {
            // Never destroyed: its thread may outlive every destructor at exit.
            static reaper& shared = *new reaper;
            if (shared.add(pid, pidfd)) return;
        } catch (...) {
        }
        ::close(pidfd);
    }
    // No pidfd (or no watcher): a thread of its own waits for this child.
    start_quiet_thread([pid] { reaped_now(pid, 0); });
}

}  // namespace rpp_impl
