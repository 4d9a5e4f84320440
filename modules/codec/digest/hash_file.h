// The digest of a file's bytes, read in large blocks.
#pragma once
#include <cstddef>
#include <string>

namespace codec {

// Feeds every byte of the file at path to h. False when the file cannot be
// opened or a read fails (a directory, a device error): then h holds a part.
template <class H>
bool add_file(H& h, const std::string& path);

// The lowercase hexadecimal digest of the file, or "" when it cannot be opened
// or read to its end.
template <class H>
std::string hash_file(const std::string& path) {
    H h;
    if (!add_file(h, path)) return {};
    return h.getHash();
}

// Reads the file in blocks, handing each to sink(data, size). False on a
// failed open or read.
bool read_file_blocks(const std::string& path, void (*sink)(void* ctx, const void* data, std::size_t n), void* ctx);

template <class H>
bool add_file(H& h, const std::string& path) {
    return read_file_blocks(
        path, [](void* ctx, const void* data, std::size_t n) { static_cast<H*>(ctx)->add(data, n); }, &h);
}

}  // namespace codec
