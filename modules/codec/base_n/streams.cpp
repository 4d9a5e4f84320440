#include "base_n/streams.h"

#include <algorithm>
#include <new>

#include "base_n/large_buffer.h"

namespace codec {

namespace {

// What a seekable stream (a file, a string buffer) still holds, or 0.
std::size_t remaining(std::istream& in) {
    if (!in.good()) return 0;
    std::streambuf* buf = in.rdbuf();
    if (!buf) return 0;
    const std::streampos here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return 0;
    const std::streampos end = buf->pubseekoff(0, std::ios::end, std::ios::in);
    buf->pubseekpos(here, std::ios::in);
    return end > here ? static_cast<std::size_t>(end - here) : 0;
}

std::string read_blocks(std::istream& in, const read_guard& guard) {
    std::string bytes;
    if (in.eof()) return bytes;
    constexpr std::size_t block = 1 << 16;
    // What a seekable stream says it still holds is only a hint (a folder says
    // far more than it ever delivers): it sizes the second read, once a first
    // block arrived whole, up to a bound.
    constexpr std::size_t max_step = std::size_t(1) << 28;
    const std::size_t hint = remaining(in);
    std::size_t next = block;
    for (bool first = true;; first = false) {
        guard.check();
        const std::size_t old = bytes.size();
        // Grows geometrically, so a large stream costs few copies.
        resize_large(bytes, old + next, bytes.capacity() < old + next ? std::max(2 * bytes.capacity(), old + next) : 0);
        in.read(bytes.data() + old, static_cast<std::streamsize>(next));
        const auto got = static_cast<std::size_t>(in.gcount());
        bytes.resize(old + got);
        if (bytes.size() > guard.limit) throw std::bad_alloc();
        if (got == 0 || in.eof()) break;
        next = first && hint > got ? std::min(hint - got + 1, max_step) : std::min(std::max(block, old), max_step);
    }
    return bytes;
}

}  // namespace

std::string read_all(std::istream& in, const read_guard& guard) {
    try {
        return read_blocks(in, guard);
    } catch (const std::bad_alloc&) {
        // Caught past the frame that held the bytes: they are freed by now.
        throw read_out_of_memory();
    }
}

bool write_all(std::ostream& out, const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

}  // namespace codec
