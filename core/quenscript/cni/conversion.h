// One argument of a native call: the exact type test, the access the native
// function gets (copy, read-only or mutable reference) and declared conversions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/cni/signature.h"
#include "quenscript/errors.h"
#include "quenscript/numeric.h"
#include "quenscript/type_identity.h"

namespace qx_impl {

// --- type names in messages (built only when a check fails) ------------------

// What a value holding T reports: its registered script name or its native name.
template <class T>
std::string value_type_name() {
    if constexpr (requires { value_rules<T>::name; })
        return cxx_demangle(value_rules<T>::name);
    else
        return cxx_demangle(native_name(typeid(T)));
}

// The expected type of a declared parameter: by value, what such a value
// reports; by reference, always the native name of the plain type.
template <class D>
std::string expected_type_name() {
    using P = std::remove_cvref_t<D>;
    if constexpr (std::is_reference_v<D>)
        return cxx_demangle(native_name(typeid(P)));
    else
        return value_type_name<P>();
}

using type_name_fn = std::string (*)();

// "void" for the null value, else the demangled name its holder reports.
std::string any_type_name(const any& value);

[[noreturn, gnu::cold]] void throw_wrong_count(std::size_t expected, std::size_t provided);
[[noreturn, gnu::cold]] void throw_invalid_argument(std::size_t position, type_name_fn expected, const any& provided);
[[noreturn, gnu::cold]] void throw_invalid_argument(std::size_t position, type_name_fn expected,
                                                    type_name_fn accepted, const any& provided);
[[noreturn, gnu::cold]] void throw_conversion_failed(std::size_t position, type_name_fn expected,
                                                     type_name_fn accepted);
[[noreturn, gnu::cold]] void throw_constant_argument();

// --- declared conversions -----------------------------------------------------
//
// A conversion set is a class with a member template rule<T>. For a native type
// T with a script-side type, rule<T> names script_type and gives
//     T from_script(const script_type&)   for parameters (T& for T& parameters)
//     script_type to_script(const T&)     for results
// Any other rule<T> is empty. Only the functions wrapped with a set see it.

struct no_conversions {
    template <class T>
    struct rule {};
};

// Integers: a float number is truncated toward zero (NaN gives 0, out-of-range
// floats saturate), then the native conversion keeps the low bits. Results are
// integer numbers, signed types sign-extended and unsigned ones zero-extended
// (an unsigned 64-bit result keeps its bits as a signed integer).
template <class T>
struct integer_conversion {
    using script_type = qx::numeric;
    static T from_script(const qx::numeric& n) noexcept { return static_cast<T>(n.as_integer()); }
    static qx::numeric to_script(T v) noexcept { return qx::numeric(static_cast<std::int64_t>(v)); }
};

// Floating types: integers convert, floats round to the native type; results are
// always float numbers.
template <class T>
struct floating_conversion {
    using script_type = qx::numeric;
    static T from_script(const qx::numeric& n) noexcept {
        return n.is_integer ? static_cast<T>(n.value.i) : static_cast<T>(n.value.f);
    }
    static qx::numeric to_script(T v) noexcept { return qx::numeric(static_cast<long double>(v)); }
};

template <class Conv, class T>
concept has_param_conversion = requires(const typename Conv::template rule<T>::script_type& s) {
    Conv::template rule<T>::from_script(s);
};

template <class Conv, class T>
concept has_result_conversion = requires(const T& v) { Conv::template rule<T>::to_script(v); };

// --- access to one argument -----------------------------------------------------

// D declared type, P plain type, index 0-based position. Held type exactly P.
template <class D, class P, std::size_t index>
struct exact_argument {
    using result_type = D;
    static constexpr bool mutable_ref = std::is_lvalue_reference_v<D> && !std::is_const_v<std::remove_reference_t<D>>;

    static D convert(any& value) {
        if constexpr (std::is_same_v<P, any>) {
            return value;  // the element itself, untested
        } else {
            if (!value.is<P>()) [[unlikely]]
                throw_invalid_argument(index + 1, &expected_type_name<D>, value);
            return access(value);
        }
    }

    // After the type test.
    static D access(any& value) {
        if constexpr (mutable_ref) {
            if (value.content->protect_level > write_limit) [[unlikely]]
                throw_constant_argument();
            return value.unsafe_val<P>();
        } else {
            return value.unsafe_cval<P>();
        }
    }
};

// A parameter whose type has a declared conversion: values of the accepted
// (script-side) type A are converted, values of P itself pass as they are.
template <class D, class A, class P, std::size_t index, class Rule>
struct converted_argument {
    static constexpr bool mutable_ref = std::is_lvalue_reference_v<D> && !std::is_const_v<std::remove_reference_t<D>>;
    // A converted value may be a temporary, so read-only forms receive a copy.
    using result_type = std::conditional_t<mutable_ref, D, P>;

    static result_type convert(any& value) {
        if (value.is<A>()) [[likely]] {
            try {
                return Rule::from_script(value.unsafe_cval<A>());
            } catch (...) {
                throw_conversion_failed(index + 1, &expected_type_name<D>, &value_type_name<A>);
            }
        }
        if (value.is<P>()) return exact_argument<D, P, index>::access(value);
        throw_invalid_argument(index + 1, &expected_type_name<D>, &value_type_name<A>, value);
    }
};

template <class D, class A, class P, std::size_t index, class Rule = void>
struct try_convert_and_check
    : std::conditional_t<std::is_void_v<Rule>, exact_argument<D, P, index>, converted_argument<D, A, P, index, Rule>> {
};

// The argument routine for declared type D at position index under set Conv.
template <class Conv, class D, std::size_t index, class P = std::remove_cvref_t<D>>
using argument_of = std::conditional_t<
    has_param_conversion<Conv, P>,
    try_convert_and_check<D, typename script_side<Conv, P>::type, P, index, typename Conv::template rule<P>>,
    try_convert_and_check<D, P, P, index>>;

// --- check_args -----------------------------------------------------------------

// The count and exact types of an argument vector that a native routine reads
// itself; tested from the last value to the first.
template <class... T>
void check_args(const std::vector<any>& args) {
    constexpr std::size_t n = sizeof...(T);
    if (args.size() != n) throw_wrong_count(n, args.size());
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        auto one = [&]<std::size_t i>() {
            using Ti = nth_type<i, T...>;
            if (!args[i].template is<Ti>()) throw_invalid_argument(i + 1, &value_type_name<Ti>, args[i]);
        };
        (one.template operator()<n - 1 - I>(), ...);
    }(std::make_index_sequence<n>{});
}

}  // namespace qx_impl

namespace qx {

// Conversions of qx::numeric from and to native integer and floating types,
// for modules whose own functions take or return such types.
struct numeric_conversions {
    template <class T>
    struct rule {};
};
template <>
struct numeric_conversions::rule<int> : qx_impl::integer_conversion<int> {};
template <>
struct numeric_conversions::rule<unsigned int> : qx_impl::integer_conversion<unsigned int> {};
template <>
struct numeric_conversions::rule<long> : qx_impl::integer_conversion<long> {};
template <>
struct numeric_conversions::rule<unsigned long long> : qx_impl::integer_conversion<unsigned long long> {};
template <>
struct numeric_conversions::rule<double> : qx_impl::floating_conversion<double> {};

}  // namespace qx
