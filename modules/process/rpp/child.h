// A started child: its id, the handle that tells when it ends, and whether we
// have reaped it yet. The operations wait for, poll, terminate and release it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace rpp_impl {

class pipe_hub;

struct process_info {
    pid_t pid = -1;
    // Readable once the child has ended; -1 where the system gives none.
    int pidfd = -1;
    int stdin_write = -1;
    int stdout_read = -1;
    int stderr_read = -1;
    bool reaped = false;
    // The exit code once reaped: the child's own, or 128 + the ending signal.
    std::int32_t code = 0;
};

// The exit code that a wait status stands for.
std::int32_t exit_code_of(int status) noexcept;

// Reaps the child if it has ended; true once it is reaped.
bool process_exited(process_info& info) noexcept;

// Closes our end of the child's standard input, then waits for the child to
// end, taking in what it writes meanwhile so that it never stalls on a full
// pipe. Its exit code; none when a stop was requested (rpp/stop.h) first, and
// then the child is left as it is.
std::optional<std::int32_t> wait_for(process_info& info, pipe_hub& hub) noexcept;

// Ends the child at once (SIGKILL) unless it is reaped already; force changes
// nothing and the outcome is not reported.
void terminate_process(process_info& info, bool force) noexcept;

// Closes our ends of the pipes; a child still running goes on running and is
// reaped in the background when it ends.
void close_process(process_info& info, pipe_hub& hub) noexcept;

}  // namespace rpp_impl
