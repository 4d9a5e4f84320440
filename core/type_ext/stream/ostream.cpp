// Members of output streams.
#include "type_ext/registry.h"
#include "type_ext/stream/streams.h"

namespace qx_impl::ostream_qx_ext {

namespace {

void put(ostream_ptr& os, char c) { os->put(c); }
// On a failed stream tellp gives -1, and so does this.
qx::numeric tell(ostream_ptr& os) { return qx::numeric(static_cast<long double>(os->tellp())); }
void seek(ostream_ptr& os, const qx::numeric& pos) { os->seekp(pos.as_integer()); }
void seek_from(ostream_ptr& os, std::ios_base::seekdir dir, const qx::numeric& off) { os->seekp(off.as_integer(), dir); }
void flush(ostream_ptr& os) { os->flush(); }
// True until an operation has failed. Because output is buffered, a write error may show up only
// after a flush.
bool good(const ostream_ptr& os) { return !os->fail(); }

void print(ostream_ptr& os, const any& value) {
    *os << value;
    // Flushed on every call, so the text is visible at once and is not held back in the stream's
    // buffer if the process ends abruptly.
    os->flush();
}

void println(ostream_ptr& os, const any& value) {
    *os << value << '\n';
    // One flush covers both the value and the newline.
    os->flush();
}

// The length is passed along, so zero bytes inside the text are written too. Unlike print, this
// does not flush.
void write(ostream_ptr& os, const std::string& text) { os->write(text.data(), static_cast<std::streamsize>(text.size())); }

}  // namespace

void init() {
    add(ostream_ext, "put", qx::make_cni(put, false));
    add(ostream_ext, "tell", qx::make_cni(tell, false));
    add(ostream_ext, "seek", qx::make_cni(seek, false));
    add(ostream_ext, "seek_from", qx::make_cni(seek_from, false));
    add(ostream_ext, "flush", qx::make_cni(flush, false));
    add(ostream_ext, "good", qx::make_cni(good, false));
    add(ostream_ext, "print", qx::make_cni(print, false));
    add(ostream_ext, "println", qx::make_cni(println, false));
    add(ostream_ext, "write", qx::make_cni(write, false));
}

}  // namespace qx_impl::ostream_qx_ext
