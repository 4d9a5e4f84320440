// Members of wide strings (wstring_type). Positions and counts are numbers read
// as 64-bit integers and used unsigned; range errors are the standard string's.
#include <cstdint>
#include <string>

#include "ctype/wide_ctype.h"
#include "register/functions.h"

namespace cni_root_namespace::wstring_type {

namespace {
std::size_t pos(const qx::numeric& n) { return static_cast<std::size_t>(static_cast<std::uint64_t>(n.as_integer())); }
}  // namespace

wchar_t at(const std::wstring& s, const qx::numeric& i) { return s.at(pos(i)); }

std::wstring assign(std::wstring& s, const qx::numeric& i, char c) {
    s.at(pos(i)) = codecvt_impl::unit_of_byte(c);
    return s;
}

std::wstring append(std::wstring& s, const std::wstring& t) { return s.append(t); }
std::wstring insert(std::wstring& s, const qx::numeric& p, const std::wstring& t) { return s.insert(pos(p), t); }
std::wstring erase(std::wstring& s, const qx::numeric& p, const qx::numeric& n) { return s.erase(pos(p), pos(n)); }
std::wstring replace(std::wstring& s, const qx::numeric& p, const qx::numeric& n, const std::wstring& t) {
    return s.replace(pos(p), pos(n), t);
}
std::wstring substr(const std::wstring& s, const qx::numeric& p, const qx::numeric& n) {
    return s.substr(pos(p), pos(n));
}
qx::numeric find(const std::wstring& s, const std::wstring& t, const qx::numeric& p) {
    return qx::numeric(static_cast<std::int64_t>(s.find(t, pos(p))));
}
qx::numeric rfind(const std::wstring& s, const std::wstring& t, const qx::numeric& p) {
    return qx::numeric(static_cast<std::int64_t>(s.rfind(t, pos(p))));
}

// Removing more units than there are is refused, not run past the start.
std::wstring cut(std::wstring& s, const qx::numeric& n) {
    const std::size_t count = pos(n);
    if (count > s.size()) throw qx::lang_error("Out of range.");
    s.resize(s.size() - count);
    return s;
}

bool empty(const std::wstring& s) { return s.empty(); }
void clear(std::wstring& s) { s.clear(); }
qx::numeric size(const std::wstring& s) { return qx::numeric(static_cast<std::int64_t>(s.size())); }

std::wstring tolower(const std::wstring& s) {
    std::wstring out(s);
    for (wchar_t& u : out) u = wide_ctype::tolower(u);
    return out;
}
std::wstring toupper(const std::wstring& s) {
    std::wstring out(s);
    for (wchar_t& u : out) u = wide_ctype::toupper(u);
    return out;
}

qx::numeric to_number(const std::wstring& s, const charset_ptr& cvt) {
    return qx::parse_number(charset_call([&] { return cvt->wide2local(s); }));
}

// Cut at every unit that a delimiter matches; empty pieces are dropped.
qx::array_type split(const std::wstring& s, const qx::array_type& delimiters) {
    auto is_delimiter = [&](wchar_t u) {
        for (const qx_impl::any& d : delimiters) {
            if (d.is<char>()) {
                // A narrow character counts as a signed value: 0x80 to 0xFF match nothing.
                if (static_cast<std::int32_t>(u) == static_cast<signed char>(d.const_val<char>())) return true;
            } else if (d.is<wchar_t>()) {
                if (d.const_val<wchar_t>() == u) return true;
            }
        }
        return false;
    };
    qx::array_type out;
    std::wstring piece;
    for (const wchar_t u : s) {
        if (!is_delimiter(u)) {
            piece.push_back(u);
        } else if (!piece.empty()) {
            out.push_back(qx_impl::any::make<std::wstring>(std::move(piece)));
            piece.clear();
        }
    }
    if (!piece.empty()) out.push_back(qx_impl::any::make<std::wstring>(std::move(piece)));
    return out;
}

}  // namespace cni_root_namespace::wstring_type
