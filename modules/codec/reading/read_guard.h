// What a read that lasts as long as its input does is given: a poll, asked
// before every block, that ends the read by throwing (Ctrl+C, a wait that gave
// up on the call), and the most bytes a read may hold before it counts as out
// of memory (tests give a small one; memory itself is the bound otherwise).
#pragma once
#include <cstddef>
#include <exception>
#include <limits>

namespace codec {

struct read_guard {
    void (*poll)() = nullptr;
    std::size_t limit = std::numeric_limits<std::size_t>::max();

    void check() const {
        if (poll) poll();
    }
};

// A read that ran out of memory. Thrown once what it held is freed, so the
// error can still be reported.
class read_out_of_memory : public std::exception {
public:
    const char* what() const noexcept override { return "Out of memory while reading the stream."; }
};

}  // namespace codec
