// The math namespace: elementary functions in extended precision, minimum and
// maximum, random numbers, and math.constants.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

#include "type_ext/math/random_draw.h"
#include "type_ext/registry.h"

namespace qx_impl::math_qx_ext {

namespace {

using qx::numeric;
using limits = std::numeric_limits<long double>;

// Made at program load; there is no seed to set.
std::random_device random_source("default");

std::uint32_t next_random() { return static_cast<std::uint32_t>(random_source()); }

// Every function of one argument widens it and yields a float.
template <long double (*fn)(long double)>
numeric unary(const numeric& x) {
    // The result is a float even for an integer argument: abs of -3 is 3.0.
    return numeric(fn(x.as_float()));
}

// These wrappers pick the long double overload, giving unary one definite function to take as its
// template argument. Arguments outside a function's domain raise no script error here: sqrt of -1
// yields NaN.
long double abs_of(long double x) { return std::fabs(x); }
long double ln_of(long double x) { return std::log(x); }
long double log10_of(long double x) { return std::log10(x); }
long double sin_of(long double x) { return std::sin(x); }
long double cos_of(long double x) { return std::cos(x); }
long double tan_of(long double x) { return std::tan(x); }
long double asin_of(long double x) { return std::asin(x); }
long double acos_of(long double x) { return std::acos(x); }
long double atan_of(long double x) { return std::atan(x); }
long double sqrt_of(long double x) { return std::sqrt(x); }

// The base comes first.
numeric log_of(const numeric& base, const numeric& x) { return numeric(std::log(x.as_float()) / std::log(base.as_float())); }

// The root is a power with exponent 1/n, so it is subject to rounding, and a negative a gives NaN
// when 1/n is not a whole number, as in root(-8, 3).
numeric root_of(const numeric& a, const numeric& n) { return numeric(std::pow(a.as_float(), 1.0L / n.as_float())); }

numeric pow_of(const numeric& a, const numeric& b) { return numeric(std::pow(a.as_float(), b.as_float())); }

// Integers stay integers; otherwise a comparison with NaN keeps a.
numeric min_of(const numeric& a, const numeric& b) {
    // Two integers are compared as integers, without widening, and a tie returns a.
    if (a.is_integer && b.is_integer) return b.value.i < a.value.i ? b : a;
    const long double x = a.as_float();
    const long double y = b.as_float();
    // A mixed pair comes back as a float: min(2, 3.5) is 2.0.
    return numeric(x > y ? y : x);
}

numeric max_of(const numeric& a, const numeric& b) {
    if (a.is_integer && b.is_integer) return a.value.i < b.value.i ? b : a;
    const long double x = a.as_float();
    const long double y = b.as_float();
    // With a NaN the test is false and a is kept, so the order of arguments matters: max(1, NaN)
    // is 1.0, max(NaN, 1) is NaN.
    return numeric(y > x ? y : x);
}

numeric rand_between(const numeric& a, const numeric& b) {
    const long double low = a.as_float();
    const long double high = b.as_float();
    // Scales a draw from [0, 1) onto the bounds: for 10 and 20 a draw of 0.25 gives 12.5. Swapped
    // bounds work too, the same draw giving 17.5 for 20 and 10.
    return numeric(low + canonical_draw(next_random) * (high - low));
}

numeric randint_between(const numeric& a, const numeric& b) {
    // Both bounds are converted to integers first and both can be drawn. For 1 and 6 the width is
    // 5, so an offset from 0 to 5 is added to 1; equal bounds give offset 0 and return a.
    return numeric(integer_draw(next_random, a.as_integer(), b.as_integer()));
}

void init_constants() {
    add(math_const_ext, "max", constant(numeric(limits::max())));
    // The smallest positive normal value, not the most negative one; integer_min below is the most
    // negative integer.
    add(math_const_ext, "min", constant(numeric(limits::min())));
    add(math_const_ext, "integer_max", constant(numeric(std::numeric_limits<std::int64_t>::max())));
    add(math_const_ext, "integer_min", constant(numeric(std::numeric_limits<std::int64_t>::min())));
    add(math_const_ext, "float_max", constant(numeric(limits::max())));
    add(math_const_ext, "float_min", constant(numeric(limits::min())));
    add(math_const_ext, "inf", constant(numeric(limits::infinity())));
    add(math_const_ext, "nan", constant(numeric(limits::quiet_NaN())));
    add(math_const_ext, "pi", constant(numeric(std::numbers::pi_v<long double>)));
    add(math_const_ext, "e", constant(numeric(std::numbers::e_v<long double>)));
}

}  // namespace

void init() {
    // Attached while its table is still empty; init_constants fills it at the end.
    add(math_ext, "constants", namespace_value(math_const_ext));
    add(math_ext, "abs", qx::make_cni(unary<abs_of>, true));
    add(math_ext, "ln", qx::make_cni(unary<ln_of>, true));
    add(math_ext, "log10", qx::make_cni(unary<log10_of>, true));
    add(math_ext, "log", qx::make_cni(log_of, true));
    add(math_ext, "sin", qx::make_cni(unary<sin_of>, true));
    add(math_ext, "cos", qx::make_cni(unary<cos_of>, true));
    add(math_ext, "tan", qx::make_cni(unary<tan_of>, true));
    add(math_ext, "asin", qx::make_cni(unary<asin_of>, true));
    add(math_ext, "acos", qx::make_cni(unary<acos_of>, true));
    add(math_ext, "atan", qx::make_cni(unary<atan_of>, true));
    add(math_ext, "sqrt", qx::make_cni(unary<sqrt_of>, true));
    add(math_ext, "root", qx::make_cni(root_of, true));
    add(math_ext, "pow", qx::make_cni(pow_of, true));
    add(math_ext, "min", qx::make_cni(min_of, true));
    add(math_ext, "max", qx::make_cni(max_of, true));
    // The two random functions pass false where the others pass true: each call has to draw again,
    // and a folded result would repeat one draw.
    add(math_ext, "rand", qx::make_cni(rand_between, false));
    add(math_ext, "randint", qx::make_cni(randint_between, false));
    init_constants();
}

}  // namespace qx_impl::math_qx_ext
