// The digest of a file's bytes, read in large blocks.
#pragma once
#include <cstddef>
#include <string>

#include "reading/read_guard.h"

namespace codec {

// Feeds every byte of the file at path to h. False when the file cannot be
// opened or a read fails (a directory, a device error): then h holds a part.
template <class H>
bool add_file(H& h, const std::string& path, const read_guard& guard = {});

// The lowercase hexadecimal digest of the file, or "" when it cannot be opened
// or read to its end. A file that never ends (a device) is ended by the
// guard's poll.
template <class H>
std::string hash_file(const std::string& path, const read_guard& guard = {}) {
    H h;
    if (!add_file(h, path, guard)) return {};
    return h.getHash();
}

// Reads the file in blocks, handing each to sink(data, size), asking the
// guard's poll before each. False on a failed open or read; a path holding a
// NUL names no file.
bool read_file_blocks(const std::string& path, void (*sink)(void* ctx, const void* data, std::size_t n), void* ctx,
                      const read_guard& guard);

template <class H>
bool add_file(H& h, const std::string& path, const read_guard& guard) {
    return read_file_blocks(
        path, [](void* ctx, const void* data, std::size_t n) { static_cast<H*>(ctx)->add(data, n); }, &h, guard);
}

}  // namespace codec
