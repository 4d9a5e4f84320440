/*
 * Wraps read and write so that an interrupting signal does not show as a failure, and refuses a
 * negative descriptor before any system call.
 */
#include "rpp/fd_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace rpp_impl {

long read_some(int fd, char* buf, std::size_t n) noexcept {
    if (fd < 0) return -1;
    n = std::min<std::size_t>(n, SSIZE_MAX);
    for (;;) {
        const ssize_t got = ::read(fd, buf, n);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) return -1;
    }
}

std::size_t write_all(int fd, const char* buf, std::size_t n) noexcept {
    if (fd < 0) return 0;
    std::size_t done = 0;
    while (done < n) {
        // A pipe may take only part: of 10 bytes 4 may go, and the next round writes 6 from buf +
        // 4. A result of 0 ends the loop too, so it cannot spin.
        const ssize_t put = ::write(fd, buf + done, std::min<std::size_t>(n - done, SSIZE_MAX));
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return done;
}

}  // namespace rpp_impl
