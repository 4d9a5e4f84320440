// Close-on-exec for the file streams the library opens, so that a program a
// script starts never inherits the script's files.
#pragma once
#include <fcntl.h>

#include <fstream>

#include "quenscript/foreign_layouts.h"

namespace qx_impl {

// Marks an open file stream's descriptor close-on-exec; the stream itself, its
// type and its behaviour stay as they are. The standard library opens without
// the flag and shows the descriptor to no one (foreign_layouts.h reads it),
// so it is set at once after the open: only a program that another thread
// starts in between can still inherit the file (the process module's children
// cannot: their start-up closes every descriptor but the three standard ones).
template <class FileStream>
void close_on_exec(FileStream& stream) noexcept {
    if (!stream.is_open()) return;
    const int fd = qx::foreign::filebuf_descriptor(*stream.rdbuf());
    if (fd < 0) return;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace qx_impl
