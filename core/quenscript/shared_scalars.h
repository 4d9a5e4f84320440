// The shared holders of booleans and small whole numbers (shares_scalars in
// value_handle.h), after the rules of their types.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "quenscript/numeric.h"
#include "quenscript/value_handle.h"

namespace qx_impl {

struct shared_booleans {
    static constexpr bool at(std::size_t i) noexcept { return i != 0; }
};

template <>
struct shared_scalars<bool> {
    static constinit inline shared_table<bool, shared_booleans, 2> table{std::make_index_sequence<2>{}};
    static bool owns(const void* p) noexcept { return table.owns(p); }
    static any::holder<bool>* find(bool b) noexcept { return &table.slots[b].h; }
};

// The integers from -128 to 1023, then the floats of the same whole values:
// loop counters, indexes, counts and flags mostly stay in that range, and a
// remainder (always a float) of a small divisor does too. One table, so that
// telling a shared holder takes one range test.
struct shared_numbers {
    static constexpr std::int64_t lowest = -128;
    static constexpr std::size_t count = 1152;
    static constexpr qx::numeric at(std::size_t i) noexcept {
        const std::int64_t v = lowest + static_cast<std::int64_t>(i % count);
        return i < count ? qx::numeric(v) : qx::numeric(static_cast<long double>(v));
    }
};

template <>
struct shared_scalars<qx::numeric> {
    static constexpr std::int64_t lowest = shared_numbers::lowest;
    static constexpr std::size_t count = shared_numbers::count;
    static constinit inline shared_table<qx::numeric, shared_numbers, 2 * count> table{
        std::make_index_sequence<2 * count>{}};
    static bool owns(const void* p) noexcept { return table.owns(p); }
    // find of an integer, for a caller that has it apart from a numeric.
    static any::holder<qx::numeric>* find_integer(std::int64_t i) noexcept {
        const std::uint64_t at = static_cast<std::uint64_t>(i) - static_cast<std::uint64_t>(lowest);
        return at < count ? &table.slots[at].h : nullptr;
    }
    static any::holder<qx::numeric>* find(const qx::numeric& n) noexcept {
        if (n.is_integer) [[likely]]
            return find_integer(n.value.i);
        // Most float results lie outside the range: the exponent alone turns
        // them away here, before the call (only +0 passes below 1).
        std::uint16_t top;
        std::memcpy(&top, reinterpret_cast<const unsigned char*>(&n.value) + 8, sizeof top);
        if ((top & 0x7fffu) - 16383u >= 10u && top != 0) return nullptr;
        return find_float(n);
    }

private:
    // A whole float in range, but not -0 (it prints apart from 0). Read from the
    // x87 format's bits, which costs an out-of-range float (the common miss) a
    // few integer steps; out of line, so that the inlined integer test stays small.
    [[gnu::noinline]] static any::holder<qx::numeric>* find_float(const qx::numeric& n) noexcept {
        static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) == 16);
        std::uint16_t top;  // sign and biased exponent, after the 64-bit significand
        std::memcpy(&top, reinterpret_cast<const unsigned char*>(&n.value) + 8, sizeof top);
        const auto significand = static_cast<std::uint64_t>(n.value.i);
        const unsigned exponent = (top & 0x7fffu) - 16383u;  // wraps for |f| < 1
        if (exponent >= 10) {
            // Only +0 is left in range (-0 and the subnormals are not).
            return top == 0 && significand == 0 ? &table.slots[count - lowest].h : nullptr;
        }
        // |f| = significand / 2^(63 - exponent): whole when no bit below the
        // point is set; a normal number has its top bit set.
        if (!(significand >> 63) || (significand << (exponent + 1)) != 0) return nullptr;
        auto k = static_cast<std::int64_t>(significand >> (63 - exponent));
        if (top & 0x8000u) k = -k;
        if (k < lowest) return nullptr;
        return &table.slots[count + static_cast<std::size_t>(k - lowest)].h;
    }
};

// Layouts that modules were built against.
static_assert(sizeof(any::holder<bool>) == 16 && sizeof(any::holder<qx::numeric>) == 48);

}  // namespace qx_impl
