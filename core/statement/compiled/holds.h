// Type tests for the compiled forms' hot paths. A holder is an object with a
// vtable: one of this core's number or boolean holders carries the vtable that
// the shared holder of 0 or true carries, which one compare of the first word
// tells, without reaching the type_info. Any other holder (another type, or a
// module's own copy of the holder class) takes any::is, so the answer is the
// same.
#pragma once
#include <typeinfo>

#include "quenscript/numeric.h"
#include "quenscript/value.h"
#include "quenscript/shared_scalars.h"

namespace qx::compiled {

using qx_impl::any;

template <class T>
const void* vtable_of(const any::holder<T>* h) noexcept {
    return *reinterpret_cast<const void* const*>(h);
}

template <class T>
inline const void* const holder_vtable = nullptr;
// Read once at start-up from the constant tables (constant-initialised, so
// ready before any dynamic initialiser runs); nullptr until then, which only
// sends a test to any::is.
template <>
inline const void* const holder_vtable<numeric> = qx_impl::number_holder_vtable;
template <>
inline const void* const holder_vtable<bool> = vtable_of(qx_impl::shared_scalars<bool>::find(true));

// A type without a shared holder is told by the address of its holder's
// type_info, the first test any::is makes, inline.
template <class T>
[[gnu::always_inline]] inline bool holds(const any& v) noexcept {
    if (!v.content) return false;
    if constexpr (qx_impl::shares_scalars<T>) {
        if (*reinterpret_cast<const void* const*>(v.content->data) == holder_vtable<T>) [[likely]]
            return true;
    } else {
        if (&typeid(*v.content->data) == &typeid(any::holder<T>)) [[likely]]
            return true;
    }
    return v.is<T>();
}

}  // namespace qx::compiled
