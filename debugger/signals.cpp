#include "signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "common/conio.h"
#include "quenscript/process.h"
#include "terminal_input.h"

namespace qx_dbg {

namespace {

// Self-pipe: the handler writes a byte, the waiting read polls the other end.
int wake_pipe[2] = {-1, -1};

constexpr char notice[] = "Keyboard Interrupt (Ctrl+C Received)\n";

void write_all(int fd, const char* text, size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text += n;
        size -= static_cast<size_t>(n);
    }
}

// Nothing may be freed or flushed from a signal handler: end at once, with the
// terminal as it was at start-up.
void quit_handler(int) {
    qx_impl::conio::restore_terminal();
    ::_exit(0);
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call of the running script returns with EINTR.
    action.sa_flags = 0;
    ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt flag is set from a signal handler");

void ctrlhandler(int) {
    const int saved_errno = errno;
    write_all(STDOUT_FILENO, notice, sizeof notice - 1);
    qx::current_process->raise_interrupt();
    if (wake_pipe[1] >= 0) {
        const char byte = 0;
        // The pipe is non-blocking: when it is full a wake-up is pending anyway.
        [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

void activate_sigint_handler() {
    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0)
        stdin_buffer().set_wake_fd(wake_pipe[0]);
    install(SIGINT, ctrlhandler);
    install(SIGQUIT, quit_handler);
}

}  // namespace qx_dbg
