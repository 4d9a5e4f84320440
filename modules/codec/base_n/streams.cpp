#include "base_n/streams.h"

namespace codec {

std::string read_all(std::istream& in) {
    std::string bytes;
    if (in.eof()) return bytes;
    constexpr std::size_t block = 1 << 16;
    for (;;) {
        const std::size_t old = bytes.size();
        // Grows geometrically, so a large stream costs few copies.
        if (bytes.capacity() < old + block) bytes.reserve(2 * (old + block));
        bytes.resize(old + block);
        in.read(bytes.data() + old, static_cast<std::streamsize>(block));
        const auto got = static_cast<std::size_t>(in.gcount());
        bytes.resize(old + got);
        if (got == 0 || in.eof()) break;
    }
    return bytes;
}

bool write_all(std::ostream& out, const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

}  // namespace codec
