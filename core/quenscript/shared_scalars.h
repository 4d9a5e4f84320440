// The shared holders of booleans and small integers (shares_scalars in
// value_handle.h), after the rules of their types.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "quenscript/numeric.h"
#include "quenscript/value_handle.h"

namespace qx_impl {

template <>
struct shared_scalars<bool> {
    static constinit inline shared_table<bool, 0, 2> table{std::make_index_sequence<2>{}};
    static bool owns(const void* p) noexcept { return table.owns(p); }
    static any::holder<bool>* find(bool b) noexcept { return &table.slots[b].h; }
};

// Integers from -128 to 1023: loop counters, indexes, counts and flags mostly
// stay in that range.
template <>
struct shared_scalars<qx::numeric> {
    static constexpr std::int64_t lowest = -128;
    static constexpr std::size_t count = 1152;
    static constinit inline shared_table<qx::numeric, lowest, count> table{std::make_index_sequence<count>{}};
    static bool owns(const void* p) noexcept { return table.owns(p); }
    static any::holder<qx::numeric>* find(const qx::numeric& n) noexcept {
        const std::uint64_t at = static_cast<std::uint64_t>(n.value.i) - static_cast<std::uint64_t>(lowest);
        return n.is_integer && at < count ? &table.slots[at].h : nullptr;
    }
};

// Layouts that modules were built against.
static_assert(sizeof(any::holder<bool>) == 16 && sizeof(any::holder<qx::numeric>) == 48);

}  // namespace qx_impl
