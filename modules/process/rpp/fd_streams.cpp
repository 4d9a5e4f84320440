/*
 * Buffers reads from a byte source and passes writes straight to a byte sink. Small reads go
 * through underflow, which refills the buffer; large ones go from the source to the caller's
 * memory once the buffered bytes are used up. Both paths leave up to 4 consumed characters in
 * front of the read area, so putting back works the same whichever path ran.
 */
#include "rpp/fd_streams.h"

#include <algorithm>
#include <cstring>

namespace rpp {

fdinbuf::fdinbuf(int handle) : own(handle), source(&own) {
    // All three positions start equal, so the first read calls underflow and nothing can be put
    // back yet.
    char* area = buffer + putback_size;
    setg(area, area, area);
}

fdinbuf::fdinbuf(rpp_impl::byte_source& s) : own(-1), source(&s) {
    char* area = buffer + putback_size;
    setg(area, area, area);
}

fdinbuf::int_type fdinbuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const auto kept = std::min<std::ptrdiff_t>(gptr() - eback(), putback_size);
    char* area = buffer + putback_size;
    // The ranges may overlap, hence memmove: after a read of 2 bytes with 2 older ones kept, the 4
    // bytes from area - 2 move to area - 4.
    std::memmove(area - kept, gptr() - kept, static_cast<std::size_t>(kept));
    const long got = source->read_some(area, read_size);
    if (got <= 0) {
        // The bytes are moved but the positions stay: what was readable before
        // still is, and so is what can be put back.
        setg(area - kept, area, area);
        return traits_type::eof();
    }
    setg(area - kept, area, area + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize fdinbuf::xsgetn(char* s, std::streamsize n) {
    std::streamsize done = 0;
    // First what the buffer holds.
    const std::streamsize held = std::min<std::streamsize>(egptr() - gptr(), n);
    if (held > 0) {
        std::memcpy(s, gptr(), static_cast<std::size_t>(held));
        gbump(static_cast<int>(held));
        done = held;
    }
    // With 200 bytes held, a request for 1100 leaves 900 and goes through the buffer; one for 3000
    // leaves 2800 and is read directly.
    if (n - done < static_cast<std::streamsize>(read_size)) {
        while (done < n) {
            if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
            const std::streamsize step = std::min<std::streamsize>(egptr() - gptr(), n - done);
            std::memcpy(s + done, gptr(), static_cast<std::size_t>(step));
            gbump(static_cast<int>(step));
            done += step;
        }
        return done;
    }
    // The buffer is empty now; read straight into s.
    const std::streamsize before = done;
    while (done < n) {
        const long got = source->read_some(s + done, static_cast<std::size_t>(n - done));
        if (got <= 0) break;
        done += got;
    }
    // Keep the last characters read for putting back, as underflow would.
    const std::streamsize direct = done - before;
    if (direct > 0) {
        char tail[2 * putback_size];
        // Old bytes still count when few new ones came. With 2 old bytes and only 3 read directly,
        // total is 5 and kept is 4, so the copy starts at tail + 1 and drops the oldest.
        const auto old_kept = std::min<std::ptrdiff_t>(gptr() - eback(), putback_size);
        std::memcpy(tail, gptr() - old_kept, static_cast<std::size_t>(old_kept));
        const auto fresh = std::min<std::streamsize>(direct, putback_size);
        std::memcpy(tail + old_kept, s + done - fresh, static_cast<std::size_t>(fresh));
        const auto total = static_cast<std::size_t>(old_kept + fresh);
        const std::size_t kept = std::min(total, putback_size);
        char* area = buffer + putback_size;
        std::memcpy(area - kept, tail + total - kept, kept);
        setg(area - kept, area, area);
    }
    return done;
}

fdoutbuf::fdoutbuf(int handle) : own(handle), sink(&own) {}

fdoutbuf::fdoutbuf(rpp_impl::byte_sink& s) : own(-1), sink(&s) {}

// No put area is ever set, so each single character put lands here.
fdoutbuf::int_type fdoutbuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    const char byte = traits_type::to_char_type(c);
    return sink->write_all(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize fdoutbuf::xsputn(const char* s, std::streamsize n) {
    if (n <= 0) return 0;
    return static_cast<std::streamsize>(sink->write_all(s, static_cast<std::size_t>(n)));
}

}  // namespace rpp
