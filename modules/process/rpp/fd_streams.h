// Standard streams over one file descriptor or one byte channel. The input
// buffer reads at most 1024 bytes a time and keeps the last 4 characters read
// for putting back; the output buffer keeps nothing, so every put is written at
// once. Neither owns the descriptor.
#pragma once
#include <cstddef>
#include <istream>
#include <ostream>
#include <streambuf>

#include "rpp/fd_io.h"

namespace rpp {

class fdinbuf : public std::streambuf {
public:
    static constexpr std::size_t putback_size = 4;
    static constexpr std::size_t read_size = 1024;

    explicit fdinbuf(int handle);
    explicit fdinbuf(rpp_impl::byte_source& source);

protected:
    int_type underflow() override;
    // Large blocks skip the buffer and arrive in as few reads as the source
    // allows; what comes out, and what can be put back, is as by underflow.
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    rpp_impl::fd_channel own;
    rpp_impl::byte_source* source;
    char buffer[putback_size + read_size] = {};
};

class fdoutbuf : public std::streambuf {
public:
    explicit fdoutbuf(int handle);
    explicit fdoutbuf(rpp_impl::byte_sink& sink);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    rpp_impl::fd_channel own;
    rpp_impl::byte_sink* sink;
};

class fdistream : public std::istream {
public:
    explicit fdistream(int handle) : std::istream(nullptr), buf(handle) { rdbuf(&buf); }
    explicit fdistream(rpp_impl::byte_source& source) : std::istream(nullptr), buf(source) { rdbuf(&buf); }

private:
    fdinbuf buf;
};

class fdostream : public std::ostream {
public:
    explicit fdostream(int handle) : std::ostream(nullptr), buf(handle) { rdbuf(&buf); }
    explicit fdostream(rpp_impl::byte_sink& sink) : std::ostream(nullptr), buf(sink) { rdbuf(&buf); }

private:
    fdoutbuf buf;
};

}  // namespace rpp
