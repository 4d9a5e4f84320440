// The one read of an array's element, a[i], that every fast path makes: the
// compiled forms and loops, the foreach walk and the two-parameter lambda
// forms. The element is reached from the deque's blocks (foreign_layouts.h).
// Anything but an array and a non-negative integer index inside it gives
// nullptr, which only the general path handles (growth, a negative or
// fractional index, a map, a string).
#pragma once
#include <cstdint>
#include <typeinfo>

#include "quenscript/foreign_layouts.h"
#include "quenscript/numeric.h"
#include "quenscript/value.h"
#include "statement/compiled/expr.h"
#include "statement/compiled/holds.h"

namespace qx::compiled {

// The element at `at` of an array, or nullptr past its end.
[[gnu::always_inline]] inline const any* element_at(const array_type& arr, std::uint64_t at) noexcept {
    return foreign::deque_at(arr, at);
}

// The same for a caller that answers nullptr with its general path: then
// also nullptr wherever the deque's blocks are not to be read.
[[gnu::always_inline]] inline const any* element_or_miss(const array_type& arr, std::uint64_t at) noexcept {
    return foreign::deque_reach_or_miss(arr, at);
}

// walk(reach) for a walk that reads many elements, reach(arr, at) giving what
// element_at gives: from the deque's blocks where they may be read, else
// through size() and operator[]; chosen once for the walk, not per element.
template <class Walk>
[[gnu::always_inline]] inline void with_element_reach(Walk&& walk) {
    if (foreign::deque_reach_missing == 0) [[likely]]
        walk([](const array_type& arr, std::uint64_t at) { return foreign::deque_reach(arr, at); });
    else
        walk([](const array_type& arr, std::uint64_t at) { return at < arr.size() ? &arr[at] : nullptr; });
}

// a[i]. Quick: a told an array by its holder's type_info alone, so that the
// test costs no call; another copy's array is then nullptr too, which the
// general path reads.
template <bool Quick = false>
[[gnu::always_inline]] inline const any* element_at(const any& a, const numeric* i) noexcept {
    if (!i || !i->is_integer || i->value.i < 0) return nullptr;
    if constexpr (Quick) {
        if (!a.content || &typeid(*a.content->data) != &typeid(any::holder<array_type>)) return nullptr;
    } else if (!holds<array_type>(a)) {
        return nullptr;
    }
    return element_or_miss(a.unsafe_cval<array_type>(), static_cast<std::uint64_t>(i->value.i));
}

// a[i] where index(v) and object(v) give i and a (false: not made for what
// they met, nothing changed), the index evaluated first, as the general path
// evaluates it.
template <class Index, class Object>
[[gnu::always_inline]] inline const any* element_of(const Index& index, const Object& object) {
    value iv, av;
    if (!index(iv)) return nullptr;
    const numeric* i = iv.number();
    if (!i || !object(av) || av.k != kind::record) return nullptr;
    return element_at(*av.rec, i);
}

// The same for two compiled nodes.
[[gnu::always_inline]] inline const any* element_of(const expr& object, const expr& index, runtime_type& rt) {
    return element_of([&](value& v) { return index(rt, v); }, [&](value& v) { return object(rt, v); });
}

}  // namespace qx::compiled
