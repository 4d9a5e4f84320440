// The data callbacks libcurl calls inside a transfer.
#include <string>

#include "session/session.h"

namespace curl {

namespace {

// Data to send: what the stream has buffered, or, when nothing is, whatever
// its next read brings (blocking, as a file or a pipe does), until its end.
// A stream that cannot be read ends the transfer as failed instead of sending
// a short body.
std::size_t read_some(std::istream& in, char* buffer, std::size_t room_bytes) {
    using traits = std::istream::traits_type;
    const std::streamsize room = static_cast<std::streamsize>(room_bytes);
    if (in.bad() || (in.fail() && !in.eof())) return CURL_READFUNC_ABORT;
    if (in.eof() || room == 0) return 0;
    std::streamsize got = in.readsome(buffer, room);
    if (got == 0 && in.good()) {
        // Nothing buffered: wait for the next character, which refills the buffer.
        if (!traits::eq_int_type(in.peek(), traits::eof())) {
            got = in.readsome(buffer, room);
            // A stream buffer that keeps no buffer hands out one character at a time.
            if (got == 0) got = in.read(buffer, 1).gcount();
        }
    }
    if (in.bad()) return CURL_READFUNC_ABORT;
    return static_cast<std::size_t>(got);
}

}  // namespace

std::size_t session::read_callback(char* buffer, std::size_t size, std::size_t count, void* input) {
    // Nothing may unwind through libcurl's frames.
    try {
        return read_some(*static_cast<std::istream*>(input), buffer, size * count);
    } catch (...) {
        return CURL_READFUNC_ABORT;
    }
}

// The body received: a stream that fails to take all of it fails the transfer.
std::size_t session::write_callback(char* buffer, std::size_t size, std::size_t count, void* output) {
    const std::size_t n = size * count;
    if (n == 0) return 0;
    try {
        if (!static_cast<std::ostream*>(output)->write(buffer, static_cast<std::streamsize>(n))) return 0;
    } catch (...) {
        return 0;
    }
    return n;
}

int session::progress_callback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const interrupt_test interrupted = static_cast<session*>(self)->interrupted_;
    return interrupted && interrupted() ? 1 : 0;
}

}  // namespace curl
