/*
 * Feeds std::cin from descriptor 0 through a buffer whose wait Ctrl+C can break. A refill polls
 * standard input together with the wake pipe and reports end-of-file both for an interrupt and for
 * the real end; was_interrupted and at_end tell callers which it was. After an interrupt the
 * caller clears cin and may read again, whereas at_end makes later refills return at once.
 */
#include "terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "common/conio.h"
#include "quenscript/process.h"

namespace qx_dbg {

namespace {

terminal_input stdin_buf;

void drain(int fd) noexcept {
    char sink[64];
    // Needs a non-blocking descriptor: the empty pipe then fails the read and ends the loop
    // instead of hanging it.
    while (::read(fd, sink, sizeof sink) > 0) {
    }
}

bool interrupt_pending() noexcept { return qx::current_process->is_sigint_raised.load(); }

}  // namespace

terminal_input::int_type terminal_input::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    was_interrupted = false;
    if (at_end) return traits_type::eof();
    for (;;) {
        // A signal landing just before poll would not interrupt it, but its byte in the pipe makes
        // poll return at once.
        pollfd fds[2] = {{0, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        const nfds_t count = wake_fd >= 0 ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno != EINTR) break;
            if (interrupt_pending()) {
                was_interrupted = true;
                return traits_type::eof();
            }
            continue;
        }
        if (count == 2 && (fds[1].revents & POLLIN)) {
            drain(wake_fd);
            // A byte left over from an interrupt that was already handled wakes us
            // for nothing; only a pending one ends the read.
            if (interrupt_pending()) {
                was_interrupted = true;
                return traits_type::eof();
            }
        }
        if (fds[0].revents & POLLNVAL) break;
        // A hang-up can come with unread data, so the read decides: only a result of 0 means the
        // end.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(0, buffer, buffer_size);
            if (n > 0) {
                setg(buffer, buffer, buffer + n);
                return traits_type::to_int_type(*gptr());
            }
            if (n == 0) break;
            if (errno == EINTR || errno == EAGAIN) {
                if (interrupt_pending()) {
                    was_interrupted = true;
                    return traits_type::eof();
                }
                continue;
            }
            break;
        }
    }
    at_end = true;
    return traits_type::eof();
}

void install_terminal_input() { std::cin.rdbuf(&stdin_buf); }

terminal_input& stdin_buffer() { return stdin_buf; }

int read_key() {
    stdin_buffer().forget_interrupt();
    const int c = qx_impl::conio::getch();
    if (c == EOF) return stdin_buf.interrupted() ? key_interrupted : key_end_of_input;
    // Piped "yes" and a newline answers 'y' and discards the rest, which the next prompt would
    // otherwise take as a command.
    if (::isatty(0) != 1) {
        // A piped answer is a line: the rest of it belongs to this answer.
        for (int rest = c; rest != '\n' && rest != std::char_traits<char>::eof();) rest = stdin_buf.sbumpc();
    }
    return c;
}

}  // namespace qx_dbg
