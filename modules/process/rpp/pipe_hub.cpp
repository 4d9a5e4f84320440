/*
 * Moves bytes over non-blocking pipes: read and write try their own pipe first and wait in wait_on
 * only when it would block. That wait and take_in_until pass output pipes with data to take_in,
 * which appends to the channel's kept bytes; read hands those out before it touches the pipe
 * again, so the order holds. Nothing here locks, so calls on one hub must not overlap.
 */
#include "rpp/pipe_hub.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "rpp/stop.h"

namespace rpp_impl {

namespace {

constexpr std::size_t chunk = 65536;
// One turn takes in at most this much, so the pipe we are after is not starved.
constexpr std::size_t turn_limit = 1 << 20;

// take_in reads until the pipe would block; on a blocking descriptor that last read would hang.
void set_non_blocking(int fd) noexcept {
    if (fd < 0) return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The -1 makes a second close do nothing, as when the destructor follows close_all, and keeps a
// reused number from being closed.
void close_fd(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool would_block(int error) noexcept { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

pipe_hub::pipe_hub(int stdin_write, int stdout_read, int stderr_read) noexcept : in_fd(stdin_write) {
    outputs[out].fd = stdout_read;
    outputs[err].fd = stderr_read;
    set_non_blocking(in_fd);
    set_non_blocking(stdout_read);
    set_non_blocking(stderr_read);
}

pipe_hub::~pipe_hub() { close_all(); }

void pipe_hub::close_input() noexcept { close_fd(in_fd); }

void pipe_hub::close_all() noexcept {
    close_fd(in_fd);
    close_fd(outputs[out].fd);
    close_fd(outputs[err].fd);
}

void pipe_hub::take_in(channel& c) {
    if (c.kept_from == c.kept.size()) {
        c.kept.clear();
        c.kept_from = 0;
    } else if (c.kept_from > chunk && c.kept_from > c.kept.size() / 2) {
        // Erasing moves the unread rest, so it waits until the read part is the larger one: 70000
        // read of 100000 moves 30000 bytes, 70000 of 200000 moves none.
        c.kept.erase(0, c.kept_from);
        c.kept_from = 0;
    }
    std::size_t taken = 0;
    while (c.live() && taken < turn_limit) {
        const std::size_t old = c.kept.size();
        c.kept.resize(old + chunk);
        const ssize_t got = ::read(c.fd, c.kept.data() + old, chunk);
        const int error = errno;
        c.kept.resize(old + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got > 0) {
            taken += static_cast<std::size_t>(got);
        } else if (got == 0) {
            // Takes the pipe out of later polls; a hung-up pipe would report at once each time and
            // turn the waits into a spin.
            c.ended = true;
        } else if (error != EINTR) {
            // Nothing more for now (or a failure, which the reader meets in turn).
            break;
        }
    }
}

void pipe_hub::wait_on(int fd, short events) {
    pollfd fds[3];
    channel* owner[3] = {};
    nfds_t count = 0;
    // Slot 0 is the caller's own pipe and has no owner: the caller reads or writes it itself, so
    // the loop over revents starts at 1.
    fds[count++] = {fd, events, 0};
    for (channel& c : outputs)
        if (c.live() && c.fd != fd) {
            owner[count] = &c;
            fds[count++] = {c.fd, POLLIN, 0};
        }
    // Woken early (a signal, a stop, the tick): the caller looks again.
    if (poll_stoppable(fds, count, -1) <= 0) return;
    // Any event counts, since a hang-up can come without POLLIN; take_in then reads 0 and marks
    // the end.
    for (nfds_t i = 1; i < count; ++i)
        if (fds[i].revents != 0) take_in(*owner[i]);
}

long pipe_hub::read(output which, char* buf, std::size_t n) {
    channel& c = outputs[which];
    // Kept bytes come before the checks below, so they are still delivered after the pipe has
    // ended or been closed. With 10 kept and n of 4, this returns 4 and leaves 6.
    if (c.kept_from < c.kept.size()) {
        const std::size_t step = std::min(n, c.kept.size() - c.kept_from);
        std::memcpy(buf, c.kept.data() + c.kept_from, step);
        c.kept_from += step;
        return static_cast<long>(step);
    }
    if (c.fd < 0) return -1;
    if (c.ended) return 0;
    n = std::min<std::size_t>(n, SSIZE_MAX);
    for (;;) {
        const ssize_t got = ::read(c.fd, buf, n);
        if (got > 0) return static_cast<long>(got);
        if (got == 0) {
            c.ended = true;
            return 0;
        }
        if (errno == EINTR) continue;
        if (!would_block(errno)) return -1;
        // Stopped: as a failed read, but the pipe stays readable.
        if (stop_requested()) return -1;
        wait_on(c.fd, POLLIN);
    }
}

std::size_t pipe_hub::write(const char* buf, std::size_t n) {
    std::size_t done = 0;
    while (done < n && in_fd >= 0) {
        const ssize_t put = ::write(in_fd, buf + done, std::min<std::size_t>(n - done, SSIZE_MAX));
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (put < 0 && would_block(errno)) {
            // Stopped: a short write, as when the child stops reading for good.
            if (stop_requested()) break;
            wait_on(in_fd, POLLOUT);
        } else {
            break;  // no reader any more (EPIPE), or another failure
        }
    }
    return done;
}

bool pipe_hub::take_in_until(int watch, int timeout_ms) {
    pollfd fds[3];
    channel* owner[3] = {};
    nfds_t count = 0;
    for (channel& c : outputs)
        if (c.live()) {
            owner[count] = &c;
            fds[count++] = {c.fd, POLLIN, 0};
        }
    // The slot of watch depends on how many outputs are live: with only one, watch sits at 1.
    // Without a watch that slot stays unfilled, so the return tests watch first.
    const nfds_t watch_at = count;
    if (watch >= 0) fds[count++] = {watch, POLLIN, 0};
    if (poll_stoppable(fds, count, timeout_ms) <= 0) return false;
    for (nfds_t i = 0; i < watch_at; ++i)
        if (fds[i].revents != 0) take_in(*owner[i]);
    return watch >= 0 && fds[watch_at].revents != 0;
}

}  // namespace rpp_impl
