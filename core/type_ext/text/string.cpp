// Members of strings. A string is a sequence of bytes: positions and lengths
// count bytes, and a position or count is a number taken as an unsigned 64-bit
// value, so a negative one is beyond every string.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "type_ext/direct_method.h"
#include "type_ext/registry.h"

namespace qx_impl::string_qx_ext {

namespace {

using qx::numeric;

std::uint64_t unsigned_of(const numeric& n) { return static_cast<std::uint64_t>(n.as_integer()); }

unsigned char byte(char c) { return static_cast<unsigned char>(c); }

// The standard library's range errors, the texts scripts have always seen.
[[noreturn]] void throw_past_end(const char* where, std::uint64_t pos, std::size_t size) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: __pos (which is %zu) > this->size() (which is %zu)", where,
                  static_cast<std::size_t>(pos), size);
    throw std::out_of_range(text);
}

std::size_t position(const std::string& s, const numeric& pos, const char* where) {
    const std::uint64_t p = unsigned_of(pos);
    if (p > s.size()) throw_past_end(where, p, s.size());
    return static_cast<std::size_t>(p);
}

// The string of an in-place member, with the checks the bridge makes of a
// modifiable first argument.
std::string& target(any& self) { return exact_argument<std::string&, std::string, 0>::convert(self); }

// What append, insert and replace put in: a string's own bytes, a char's one
// byte, else the value's text ("Null" for the empty value). Only the text form
// can run script code (a struct's to_string), which may reassign the very
// string being changed; callers therefore reach their string again afterwards.
class piece {
public:
    explicit piece(const any& v) {
        if (v.is<std::string>()) {
            view_ = &v.unsafe_val<std::string>();
        } else if (v.is<char>()) {
            own_.assign(1, v.unsafe_val<char>());
        } else {
            own_ = v.to_string();
        }
    }
    const std::string& text() const { return view_ ? *view_ : own_; }

private:
    const std::string* view_ = nullptr;
    std::string own_;
};

std::string assign(std::string& s, const numeric& index, char c) {
    const std::uint64_t i = unsigned_of(index);
    if (i >= s.size()) {
        char text[160];
        std::snprintf(text, sizeof text, "basic_string::at: __n (which is %zu) >= this->size() (which is %zu)",
                      static_cast<std::size_t>(i), s.size());
        throw std::out_of_range(text);
    }
    s[static_cast<std::size_t>(i)] = c;
    return s;
}

std::string append(any& self, const any& v) {
    target(self);
    const piece p(v);
    std::string& s = target(self);
    s += p.text();
    return s;
}

std::string insert(any& self, const numeric& pos, const any& v) {
    target(self);
    const piece p(v);
    std::string& s = target(self);
    s.insert(position(s, pos, "basic_string::replace"), p.text());
    return s;
}

std::string erase(std::string& s, const numeric& pos, const numeric& count) {
    const std::size_t p = position(s, pos, "basic_string::erase");
    // -1 and every other negative count reach the end.
    s.erase(p, static_cast<std::size_t>(unsigned_of(count)));
    return s;
}

std::string replace(any& self, const numeric& pos, const numeric& count, const any& v) {
    target(self);
    const piece p(v);
    std::string& s = target(self);
    s.replace(position(s, pos, "basic_string::replace"), static_cast<std::size_t>(unsigned_of(count)), p.text());
    return s;
}

std::string substr(const std::string& s, const numeric& pos, const numeric& count) {
    return s.substr(position(s, pos, "basic_string::substr"), static_cast<std::size_t>(unsigned_of(count)));
}

numeric found(std::size_t at) { return at == std::string::npos ? numeric(-1) : numeric(static_cast<std::int64_t>(at)); }

numeric find(const std::string& s, const std::string& target, const numeric& pos) {
    return found(s.find(target, static_cast<std::size_t>(unsigned_of(pos))));
}

numeric rfind(const std::string& s, const std::string& target, const numeric& pos) {
    return found(s.rfind(target, static_cast<std::size_t>(unsigned_of(pos))));
}

// A count beyond the length (a negative one included) is refused, and the
// string stays as it was.
std::string cut(std::string& s, const numeric& count) {
    const std::uint64_t n = unsigned_of(count);
    if (n > s.size()) throw qx::lang_error("Out of range.");
    s.resize(s.size() - static_cast<std::size_t>(n));
    return s;
}

bool empty(const std::string& s) { return s.empty(); }

void clear(std::string& s) { s.clear(); }

numeric size(const std::string& s) { return numeric(static_cast<std::int64_t>(s.size())); }

// The C library's mappings get the byte as an unsigned value: in the C locale the
// bytes from 0x80 up map to themselves.
std::string to_lower(const std::string& s) {
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(std::tolower(byte(s[i])));
    return out;
}

std::string to_upper(const std::string& s) {
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(std::toupper(byte(s[i])));
    return out;
}

numeric to_number(const std::string& s) { return qx::parse_number(s); }

// The pieces between runs of delimiter bytes; never an empty piece. Built in
// the constant record a native result becomes: a moved array would allocate.
any split(const std::string& s, const qx::array_type& delimiters) {
    // Every element is checked before any piece is made.
    for (const any& d : delimiters) static_cast<void>(d.const_val<char>());
    any result = any::make_constant<qx::array_type>();
    qx::array_type& pieces = result.unsafe_val<qx::array_type>();
    const std::size_t n = s.size();
    if (delimiters.size() == 1) {
        // One delimiter byte: the library's byte search finds each piece's end.
        const char d = delimiters.front().unsafe_cval<char>();
        const char* p = s.data();
        const char* const end = p + n;
        while (p != end) {
            while (p != end && *p == d) ++p;
            if (p == end) break;
            const void* at = std::memchr(p, d, static_cast<std::size_t>(end - p));
            const char* q = at ? static_cast<const char*>(at) : end;
            pieces.push_back(any::make<std::string>(p, static_cast<std::size_t>(q - p)));
            p = q;
        }
        return result;
    }
    std::array<bool, 256> is_delimiter{};
    for (const any& d : delimiters) is_delimiter[byte(d.unsafe_cval<char>())] = true;
    std::size_t i = 0;
    while (i < n) {
        while (i < n && is_delimiter[byte(s[i])]) ++i;
        const std::size_t start = i;
        while (i < n && !is_delimiter[byte(s[i])]) ++i;
        if (i > start) pieces.push_back(any::make<std::string>(s, start, i - start));
    }
    return result;
}

// The C library's classes; an ASCII byte is classed the same in every locale,
// so only the high bytes ask the library (the locale may class them).
bool kept_by_trim(char c) {
    const unsigned char b = byte(c);
    if (b < 0x80) [[likely]]
        return b > ' ' && b != 0x7f;
    return !std::isspace(b) && !std::iscntrl(b);
}

std::string trim(const std::string& s) {
    std::size_t first = 0;
    while (first < s.size() && !kept_by_trim(s[first])) ++first;
    if (first == s.size()) return std::string();
    std::size_t last = s.size() - 1;
    while (!kept_by_trim(s[last])) --last;
    return s.substr(first, last - first + 1);
}

}  // namespace

void init() {
    add_method<assign>(string_ext, "assign", true);
    add_method<append>(string_ext, "append", true);
    add_method<insert>(string_ext, "insert", true);
    add_method<erase>(string_ext, "erase", true);
    add_method<replace>(string_ext, "replace", true);
    add_method<substr>(string_ext, "substr", true);
    add_method<find>(string_ext, "find", true);
    add_method<rfind>(string_ext, "rfind", true);
    add_method<cut>(string_ext, "cut", true);
    add_method<empty>(string_ext, "empty", true);
    add_method<clear>(string_ext, "clear", true);
    add_method<size>(string_ext, "size", qx::callable::property);
    add_method<to_lower>(string_ext, "tolower", true);
    add_method<to_lower>(string_ext, "to_lower", true);
    add_method<to_upper>(string_ext, "toupper", true);
    add_method<to_upper>(string_ext, "to_upper", true);
    add_method<to_number>(string_ext, "to_number", true);
    add_method<split>(string_ext, "split", true);
    add_method<trim>(string_ext, "trim", true);
}

}  // namespace qx_impl::string_qx_ext
