// Close-on-exec for the file streams the library opens, so that a program a
// script starts never inherits the script's files.
#pragma once
#include <fcntl.h>

#include <fstream>

#ifndef __GLIBCXX__
#error "close_on_exec.h reaches the descriptor inside libstdc++'s filebuf"
#endif

namespace qx_impl {

// libstdc++ opens through fopen without "e" and shows the descriptor only to
// classes derived from its filebuf (the protected _M_file). The flag is set at
// once after the open; only a program that another thread starts in between
// can still inherit the file (the process module's children cannot: their
// start-up closes every descriptor but the three standard ones).
class filebuf_descriptor : std::filebuf {
public:
    static int of(std::filebuf& buf) noexcept { return (buf.*&filebuf_descriptor::_M_file).fd(); }
};

// Marks an open file stream's descriptor close-on-exec; the stream itself, its
// type and its behaviour stay as they are.
template <class FileStream>
void close_on_exec(FileStream& stream) noexcept {
    if (!stream.is_open()) return;
    const int fd = filebuf_descriptor::of(*stream.rdbuf());
    if (fd < 0) return;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace qx_impl
