// Reads and writes of one file descriptor that a signal does not cut short,
// and the byte channels the pipe streams read and write through.
#pragma once
#include <cstddef>

namespace rpp_impl {

// One read of at most n bytes, repeated when a signal interrupts it: the count
// read, 0 at end of file, -1 on failure.
long read_some(int fd, char* buf, std::size_t n) noexcept;

// Writes all n bytes, going on after a signal and after a short write; the
// count written, which is n unless the descriptor refused the rest.
std::size_t write_all(int fd, const char* buf, std::size_t n) noexcept;

// Where an input buffer gets its bytes: >0 bytes read, 0 at the end, -1 failed.
class byte_source {
public:
    virtual long read_some(char* buf, std::size_t n) = 0;

protected:
    ~byte_source() = default;
};

// Where an output buffer puts its bytes: the count written, n unless refused.
class byte_sink {
public:
    virtual std::size_t write_all(const char* buf, std::size_t n) = 0;

protected:
    ~byte_sink() = default;
};

// A descriptor as a source or a sink. It does not own the descriptor.
class fd_channel final : public byte_source, public byte_sink {
public:
    explicit fd_channel(int fd) noexcept : fd(fd) {}
    long read_some(char* buf, std::size_t n) override { return rpp_impl::read_some(fd, buf, n); }
    std::size_t write_all(const char* buf, std::size_t n) override { return rpp_impl::write_all(fd, buf, n); }

private:
    int fd;
};

}  // namespace rpp_impl
