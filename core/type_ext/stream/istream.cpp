// Members of input streams.
#include <algorithm>
#include <limits>

#include "type_ext/registry.h"
#include "type_ext/stream/streams.h"

namespace qx_impl::istream_qx_ext {

namespace {

// At the end of the stream the end-of-file value -1 becomes the char with byte 0xFF, the same as a
// real 0xFF byte. The stream's state tells them apart: this read sets both the end and the fail
// flag.
char get(istream_ptr& is) { return static_cast<char>(is->get()); }
// At the end, peek sets just the end flag, so good() can still answer true where it would be false
// after get().
char peek(istream_ptr& is) { return static_cast<char>(is->peek()); }
void unget(istream_ptr& is) { is->unget(); }

std::string getline(istream_ptr& is) {
    // The newline is consumed but not returned. An empty line and a read past the end both give an
    // empty string; good() turns false only for the latter. A last line without a newline is still
    // returned with good() true.
    std::string line;
    std::getline(*is, line);
    return line;
}

// Positions are reported as float numbers.
qx::numeric tell(istream_ptr& is) { return qx::numeric(static_cast<long double>(is->tellg())); }
// seekg clears the end flag by itself but does not move while the fail flag is set.
void seek(istream_ptr& is, const qx::numeric& pos) { is->seekg(pos.as_integer()); }
// The direction comes before the offset, the reverse of seekg. With finish, an offset of -4 lands
// four bytes before the end.
void seek_from(istream_ptr& is, std::ios_base::seekdir dir, const qx::numeric& off) { is->seekg(off.as_integer(), dir); }

// Tests fail() and not the stream's own good(), which is also false once the end is reached. A
// last word that ends right at the end of the file thus still counts as read.
bool good(const istream_ptr& is) { return !is->fail(); }
bool eof(const istream_ptr& is) { return is->eof(); }

// One word: true, false, a number, or else the word itself.
any input(istream_ptr& is) {
    // Leading whitespace is skipped. When nothing is left, word stays empty and goes through the
    // same tests below.
    std::string word;
    *is >> word;
    if (word == "true") return any::make<bool>(true);
    if (word == "false") return any::make<bool>(false);
    try {
        // The error thrown by parse_number is the sign that the word is not a number, so it is
        // caught here and does not reach the script.
        return any::make<qx::numeric>(qx::parse_number(word));
    } catch (const qx::lang_error&) {
        return any::make<std::string>(std::move(word));
    }
}

// The maximum count means no limit: everything up to and including the next newline is dropped, or
// up to the end if there is none. Useful between input(), which leaves the newline unread, and
// getline().
void ignore(istream_ptr& is) { is->ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// Grows with what actually arrives, so a large count on a short stream costs
// nothing; a count no string can hold fails as the string's length error.
std::string read(istream_ptr& is, const qx::numeric& count) {
    // A negative count wraps to a huge one: -1 becomes 2^64 - 1 on a 64-bit platform, which is
    // above max_size, so the reserve below throws.
    const auto wanted = static_cast<std::size_t>(count.as_integer());
    std::string text;
    if (wanted > text.max_size()) text.reserve(wanted);
    constexpr std::size_t block = 65536;
    std::size_t left = wanted;
    while (left > 0) {
        const std::size_t chunk = std::min(left, block);
        const std::size_t old = text.size();
        // The text grows by a block before the read and is cut back to what arrived. With count
        // 100000 and 70000 bytes left, the first round gets 65536, the second asks for 34464 and
        // gets 4464, and the result has 70000 bytes.
        text.resize(old + chunk);
        is->read(text.data() + old, static_cast<std::streamsize>(chunk));
        const auto got = static_cast<std::size_t>(is->gcount());
        text.resize(old + got);
        // A short block means the stream ended or failed, so asking again would bring nothing. The
        // fail flag is then set, and good() is false even though text was returned.
        if (got < chunk) break;
        left -= got;
    }
    return text;
}

}  // namespace

void init() {
    add(istream_ext, "get", qx::make_cni(get, false));
    add(istream_ext, "peek", qx::make_cni(peek, false));
    add(istream_ext, "unget", qx::make_cni(unget, false));
    add(istream_ext, "getline", qx::make_cni(getline, false));
    add(istream_ext, "tell", qx::make_cni(tell, false));
    add(istream_ext, "seek", qx::make_cni(seek, false));
    add(istream_ext, "seek_from", qx::make_cni(seek_from, false));
    add(istream_ext, "good", qx::make_cni(good, false));
    add(istream_ext, "eof", qx::make_cni(eof, false));
    add(istream_ext, "input", qx::make_cni(input, false));
    add(istream_ext, "ignore", qx::make_cni(ignore, false));
    add(istream_ext, "read", qx::make_cni(read, false));
}

}  // namespace qx_impl::istream_qx_ext
