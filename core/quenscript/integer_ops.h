// Integer arithmetic of scripts: integers wrap on overflow (two's complement),
// and a number that is no integer on either side makes the operation a float one.
// The operators, their compound assignments, increments and range walks all
// compute through here, so they can never disagree.
#pragma once
#include <cstdint>
#include <functional>

#include "quenscript/numeric.h"

namespace qx {

// On the unsigned bits: overflow is defined and wraps.
constexpr std::int64_t wrapping_add(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrapping_sub(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrapping_mul(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
// The negation of the smallest integer is itself.
constexpr std::int64_t wrapping_neg(std::int64_t a) noexcept { return wrapping_sub(0, a); }

constexpr numeric numeric_add(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return numeric(wrapping_add(a.value.i, b.value.i));
    return numeric(a.as_float() + b.as_float());
}
constexpr numeric numeric_sub(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return numeric(wrapping_sub(a.value.i, b.value.i));
    return numeric(a.as_float() - b.as_float());
}
constexpr numeric numeric_mul(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return numeric(wrapping_mul(a.value.i, b.value.i));
    return numeric(a.as_float() * b.as_float());
}

// Orders two numbers with cmp (std::less<> and its kin): integers as integers,
// anything else in extended precision, where NaN is never ordered.
template <class Cmp>
constexpr bool numeric_compare(const numeric& a, const numeric& b, Cmp cmp) noexcept {
    if (a.is_integer && b.is_integer) return cmp(a.value.i, b.value.i);
    return cmp(a.as_float(), b.as_float());
}
constexpr bool numeric_less(const numeric& a, const numeric& b) noexcept {
    return numeric_compare(a, b, std::less<>{});
}

}  // namespace qx
