// The one number type of scripts: a 64-bit integer or an x87 extended float.
#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

struct numeric {
    union storage {
        long double f;
        std::int64_t i;
    } value;
    bool is_integer;

    constexpr numeric() noexcept : value{.i = 0}, is_integer(true) {}

    template <std::integral I>
        requires(!std::same_as<I, bool>)
    constexpr numeric(I v) noexcept : value{.i = static_cast<std::int64_t>(v)}, is_integer(true) {}

    template <std::floating_point F>
    constexpr numeric(F v) noexcept : value{.f = static_cast<long double>(v)}, is_integer(false) {}

    constexpr long double as_float() const noexcept {
        return is_integer ? static_cast<long double>(value.i) : value.f;
    }

    // Truncates toward zero; NaN gives 0 and out-of-range floats saturate, so the
    // conversion is always defined.
    constexpr std::int64_t as_integer() const noexcept {
        return is_integer ? value.i : float_to_integer(value.f);
    }

    static constexpr std::int64_t float_to_integer(long double f) noexcept {
        if (f != f) return 0;
        if (f >= 9223372036854775808.0L) return INT64_MAX;
        if (f < -9223372036854775808.0L) return INT64_MIN;
        return static_cast<std::int64_t>(f);
    }
};

static_assert(sizeof(numeric) == 32, "numeric is 16 bytes of value and a flag");

// Text of a number at the process's output precision.
std::string numeric_to_text(const numeric& n);

// Number text to a number: a float when the text holds a full stop, else a base-10
// integer; leading blanks are skipped and what follows the number is ignored.
// Throws qx::lang_error "Wrong literal format." when no number can be read or it
// is out of range.
numeric parse_number(std::string_view text);

// Numeric equality: integers as integers, anything else in extended precision.
inline bool numeric_equal(const numeric& a, const numeric& b) noexcept {
    if (a.is_integer && b.is_integer) return a.value.i == b.value.i;
    return a.as_float() == b.as_float();
}

}  // namespace qx
