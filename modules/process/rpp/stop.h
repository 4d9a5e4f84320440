// What ends a wait or a read that lasts as long as a child does: a check that
// the host installs (Ctrl+C, the time limit of the wait that runs the call),
// asked each time such a wait wakes up.
#pragma once
#include <poll.h>

namespace rpp_impl {

using stop_check = bool (*)() noexcept;

// Without one, nothing stops those waits.
void set_stop_check(stop_check check) noexcept;
bool stop_requested() noexcept;

// poll for up to timeout_ms (-1: no limit) that a stop cuts short: SIGINT
// wakes it at once, also one that came just before; a stop that comes without
// a signal to this thread is seen within a tick. poll's answer, or 0 when
// stopped or when only the tick passed.
int poll_stoppable(pollfd* fds, nfds_t count, int timeout_ms) noexcept;

}  // namespace rpp_impl
