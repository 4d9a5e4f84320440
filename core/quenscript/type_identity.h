// Native type identity that holds across the host and the modules: every
// deliverable has its own type_info objects, so equal names mean equal types.
#pragma once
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

}  // namespace qx_impl
