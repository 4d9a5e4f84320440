// holds<T>, holder_word, core_word: type tests of values for the compiled
// forms' hot paths.
//
// One of this core's number, boolean, pointer or callable holders is told by its first
// word alone (quenscript/foreign_layouts.h reads and checks those words),
// without reaching its type_info; any other holder (another type, or a module's
// own copy of the holder class) takes any::is, so the answer is the same.
#pragma once
#include <type_traits>
#include <typeinfo>

#include "quenscript/foreign_layouts.h"
#include "quenscript/numeric.h"
#include "quenscript/value.h"
#include "quenscript/shared_scalars.h"

namespace qx::compiled {

using qx_impl::any;

// The first word of this core's holders of T, for a T whose holders are told
// by it; a word no holder carries until it is known.
template <class T>
[[gnu::always_inline]] inline const void* core_word() noexcept {
    if constexpr (std::is_same_v<T, numeric>)
        return foreign::holders.number;
    else if constexpr (std::is_same_v<T, bool>)
        return foreign::holders.boolean;
    else if constexpr (std::is_same_v<T, pointer>)
        return foreign::holders.pointer;
    else
        return foreign::holders.callable;
}

// The first word of the holder of v, which has one.
[[gnu::always_inline]] inline const void* holder_word(const any& v) noexcept {
    return foreign::first_word(v.content->data);
}

// Whether v holds a T. A type without a shared holder is told by the address
// of its holder's type_info, the first test any::is makes, inline.
template <class T>
[[gnu::always_inline]] inline bool holds(const any& v) noexcept {
    if (!v.content) return false;
    if constexpr (qx_impl::shares_scalars<T>) {
        if (holder_word(v) == core_word<T>()) [[likely]]
            return true;
    } else {
        if (&typeid(*v.content->data) == &typeid(any::holder<T>)) [[likely]]
            return true;
    }
    return v.is<T>();
}

}  // namespace qx::compiled
