// The parent's ends of one child's pipes. A child blocks when a pipe it writes
// is full, so whenever we would wait on one pipe (reading standard output,
// writing standard input, waiting for the end) we also take in whatever the
// child's other output pipe holds and keep it for its reader. A child that
// writes much to both pipes can then never stall a script that reads, writes or
// waits in any order; the cost is memory for what is not read yet.
#pragma once
#include <cstddef>
#include <string>

#include "rpp/fd_io.h"

namespace rpp_impl {

class pipe_hub {
public:
    enum output { out = 0, err = 1 };

    // Takes over the three descriptors (-1 for none) and makes them non-blocking.
    pipe_hub(int stdin_write, int stdout_read, int stderr_read) noexcept;
    ~pipe_hub();
    pipe_hub(const pipe_hub&) = delete;
    pipe_hub& operator=(const pipe_hub&) = delete;

    // The next bytes of one output: kept ones first, then the pipe. 0 at its
    // end; -1 on failure, and when a stop was requested while none had come.
    long read(output which, char* buf, std::size_t n);
    // All n bytes to the child's standard input unless it is closed, or a stop
    // was requested while the pipe was full; the count written.
    std::size_t write(const char* buf, std::size_t n);

    // Waits until something arrives on an output pipe (kept for its reader) or
    // watch (when not -1) becomes readable, or timeout_ms passes (-1: no limit),
    // or a stop is requested (rpp/stop.h), or a short tick passes. True when
    // watch became readable. With nothing to watch it only sleeps.
    bool take_in_until(int watch, int timeout_ms);

    void close_input() noexcept;
    void close_all() noexcept;

    int input_fd() const noexcept { return in_fd; }
    int output_fd(output which) const noexcept { return outputs[which].fd; }

private:
    struct channel {
        int fd = -1;
        bool ended = false;
        std::string kept;
        std::size_t kept_from = 0;
        bool live() const noexcept { return fd >= 0 && !ended; }
    };
    // Reads what one pipe holds now into its kept bytes.
    void take_in(channel& c);
    // Waits until fd is ready for events or an output pipe other than fd has
    // data, which is taken in; a signal, a stop or a tick ends the wait early.
    void wait_on(int fd, short events);

    int in_fd = -1;
    channel outputs[2];
};

// The channels that the process streams read and write.
class hub_output final : public byte_source {
public:
    hub_output(pipe_hub& hub, pipe_hub::output which) noexcept : hub(hub), which(which) {}
    long read_some(char* buf, std::size_t n) override { return hub.read(which, buf, n); }

private:
    pipe_hub& hub;
    pipe_hub::output which;
};

class hub_input final : public byte_sink {
public:
    explicit hub_input(pipe_hub& hub) noexcept : hub(hub) {}
    std::size_t write_all(const char* buf, std::size_t n) override { return hub.write(buf, n); }

private:
    pipe_hub& hub;
};

}  // namespace rpp_impl
