// Integer arithmetic of scripts: integers wrap on overflow (two's complement),
// and a number that is no integer on either side makes the operation a float one.
// The operators, their compound assignments, increments and range walks all
// compute through here, so they can never disagree.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>

#include "quenscript/numeric.h"
#include "quenscript/whole_value.h"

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
// Always inline: left to the compiler, the larger evaluator functions (a call
// site's argument step) call them out of line for a few instructions. Addition
// is left to it: inline, its float step cost an adding loop registers.
[[gnu::always_inline]] constexpr numeric numeric_sub(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return numeric(wrapping_sub(a.value.i, b.value.i));
    return numeric(a.as_float() - b.as_float());
}
[[gnu::always_inline]] constexpr numeric numeric_mul(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return numeric(wrapping_mul(a.value.i, b.value.i));
    return numeric(a.as_float() * b.as_float());
}

// The remainder is always a float, with the sign of the left operand; a zero
// right operand gives NaN. Two whole operands (integers, or the whole floats a
// remainder gives back) give it from the integer remainder: it is exact in
// extended precision, so it is what the floating remainder gives, at a tenth of
// the time the x87 remainder loop takes.
inline numeric numeric_mod(const numeric& a, const numeric& b) noexcept {
    std::int64_t x, y;
    if ((a.is_integer ? (x = a.value.i, true) : whole_value(a.value.f, x)) &&
        (b.is_integer ? (y = b.value.i, true) : whole_value(b.value.f, y)) && y != 0) {
        // Anything % -1 is 0; the hardware faults on the smallest integer.
        const std::int64_t rem = y == -1 ? 0 : x % y;
        if (rem == 0) return numeric(x < 0 ? -0.0L : 0.0L);
        return numeric(static_cast<long double>(rem));
    }
    return numeric(std::fmod(a.as_float(), b.as_float()));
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
