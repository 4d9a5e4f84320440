// Starting a child with its standard streams on pipes.
#pragma once
#include "rpp/child.h"
#include "rpp/startup.h"

namespace rpp_impl {

// The two ends of one pipe, read end first; -1 when not made.
struct pipe_pair {
    int read = -1;
    int write = -1;
};
void close_pipe_pair(pipe_pair& pair) noexcept;

// Makes the pipes (close-on-exec), starts the child and fills info with its id
// and our ends of the pipes. Raises rpp::runtime_error with the step that
// failed; nothing made for the attempt stays open then.
void create_process(const process_startup& startup, process_info& info);

// The child itself: the program and its arguments exactly as given (searched on
// PATH when it names no folder), its environment, its working folder and its
// three streams, which are the only descriptors it inherits. Raises "unable to
// fork subprocess" when it cannot start.
void create_process_impl(const process_startup& startup, process_info& info, pipe_pair& in, pipe_pair& out,
                         pipe_pair& err);

}  // namespace rpp_impl
