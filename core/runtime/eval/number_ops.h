// Number arithmetic shared by the operators and their compound assignments:
// integers wrap on overflow, anything else is computed as floats.
#pragma once
#include <cstdint>

#include "quenscript/numeric.h"

namespace qx::number_ops {

inline std::int64_t wrap(std::uint64_t v) noexcept { return static_cast<std::int64_t>(v); }
inline std::uint64_t bits(std::int64_t v) noexcept { return static_cast<std::uint64_t>(v); }

inline numeric add(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return numeric(wrap(bits(a.value.i) + bits(b.value.i)));
    return numeric(a.as_float() + b.as_float());
}

inline numeric sub(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return numeric(wrap(bits(a.value.i) - bits(b.value.i)));
    return numeric(a.as_float() - b.as_float());
}

inline numeric mul(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return numeric(wrap(bits(a.value.i) * bits(b.value.i)));
    return numeric(a.as_float() * b.as_float());
}

}  // namespace qx::number_ops
