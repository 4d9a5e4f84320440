// Native type identity that holds across the host and the modules: every
// deliverable has its own type_info objects, so equal names mean equal types.
#pragma once
#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace qx_impl {

inline const char* native_name(const std::type_info& t) noexcept {
    const char* n = t.name();
    return *n == '*' ? n + 1 : n;
}

inline bool same_type(const std::type_info& a, const std::type_info& b) noexcept {
    return &a == &b || std::strcmp(native_name(a), native_name(b)) == 0;
}

// A 64-bit key of a type taken from the name that same_type compares, so equal
// names give equal keys in every deliverable, whichever compiler built it.
constexpr std::uint64_t name_key(const char* n) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (; *n; ++n) h = (h ^ static_cast<unsigned char>(*n)) * 0x100000001b3ull;
    return h;
}

inline std::uint64_t type_key_of(const std::type_info& t) noexcept { return name_key(native_name(t)); }

// same_type for types whose keys are at hand: different keys settle it without
// reading the names; equal keys still compare them, as two names may share a key.
inline bool same_keyed_type(const std::type_info& a, std::uint64_t a_key, const std::type_info& b,
                            std::uint64_t b_key) noexcept {
    return a_key == b_key && same_type(a, b);
}

}  // namespace qx_impl
