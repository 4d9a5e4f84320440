// Members of characters. A char holds one byte; the C library's classification
// and case mapping get it as an unsigned value, so in the C locale the bytes
// from 0x80 up are in no class and map to themselves.
#include <cctype>
#include <cstdint>

#include "type_ext/registry.h"

namespace qx_impl::char_qx_ext {

namespace {

using qx::numeric;

int byte(char c) { return static_cast<unsigned char>(c); }

template <class Test>
any classifier(Test test) {
    return qx::make_cni([test](char c) { return test(byte(c)) != 0; }, true);
}

char from_ascii(const numeric& n) {
    const std::uint64_t code = static_cast<std::uint64_t>(n.as_integer());
    if (code >= 256) throw qx::lang_error("Out of range.");
    return static_cast<char>(static_cast<unsigned char>(code));
}

}  // namespace

void init() {
    add(char_ext, "isalnum", classifier([](int b) { return std::isalnum(b); }));
    add(char_ext, "isalpha", classifier([](int b) { return std::isalpha(b); }));
    add(char_ext, "islower", classifier([](int b) { return std::islower(b); }));
    add(char_ext, "isupper", classifier([](int b) { return std::isupper(b); }));
    // Its own test: the ten digits, whatever the locale.
    add(char_ext, "isdigit", classifier([](int b) { return static_cast<int>(b >= '0' && b <= '9'); }));
    add(char_ext, "iscntrl", classifier([](int b) { return std::iscntrl(b); }));
    add(char_ext, "isgraph", classifier([](int b) { return std::isgraph(b); }));
    add(char_ext, "isspace", classifier([](int b) { return std::isspace(b); }));
    add(char_ext, "isblank", classifier([](int b) { return std::isblank(b); }));
    add(char_ext, "isprint", classifier([](int b) { return std::isprint(b); }));
    add(char_ext, "ispunct", classifier([](int b) { return std::ispunct(b); }));
    add(char_ext, "tolower", qx::make_cni([](char c) { return static_cast<char>(std::tolower(byte(c))); }, true));
    add(char_ext, "toupper", qx::make_cni([](char c) { return static_cast<char>(std::toupper(byte(c))); }, true));
    add(char_ext, "to_ascii", qx::make_cni([](char c) { return numeric(byte(c)); }, true));
    add(char_ext, "from_ascii", qx::make_cni(from_ascii, true));
}

}  // namespace qx_impl::char_qx_ext
