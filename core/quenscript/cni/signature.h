// The signature of a wrapped native callable, written as a free function with
// the object first for a member function, and its script signature.
#pragma once
#include <cstddef>
#include <tuple>
#include <type_traits>

namespace qx_impl {

template <class F>
struct native_signature;

template <class R, class... A>
struct native_signature<R (*)(A...)> {
    using type = R(A...);
};
template <class R, class... A>
struct native_signature<R (*)(A...) noexcept> {
    using type = R(A...);
};

// Member functions: the object is the first parameter.
template <class R, class C, class... A>
struct native_signature<R (C::*)(A...)> {
    using type = R(C&, A...);
};
template <class R, class C, class... A>
struct native_signature<R (C::*)(A...) const> {
    using type = R(const C&, A...);
};
template <class R, class C, class... A>
struct native_signature<R (C::*)(A...) noexcept> {
    using type = R(C&, A...);
};
template <class R, class C, class... A>
struct native_signature<R (C::*)(A...) const noexcept> {
    using type = R(const C&, A...);
};

// Function objects and lambdas: the signature of the call operator, without the object.
template <class M>
struct call_operator_signature;
template <class R, class C, class... A>
struct call_operator_signature<R (C::*)(A...)> {
    using type = R(A...);
};
template <class R, class C, class... A>
struct call_operator_signature<R (C::*)(A...) const> {
    using type = R(A...);
};
template <class R, class C, class... A>
struct call_operator_signature<R (C::*)(A...) noexcept> {
    using type = R(A...);
};
template <class R, class C, class... A>
struct call_operator_signature<R (C::*)(A...) const noexcept> {
    using type = R(A...);
};

template <class F>
    requires std::is_class_v<F> && requires { &F::operator(); }
struct native_signature<F> : call_operator_signature<decltype(&F::operator())> {};

template <class F>
using native_signature_t = typename native_signature<F>::type;

// The type a script value holds for parameter or result type T, after the
// conversion set Conv: Conv::rule<T> names a script_type when T is converted.
template <class Conv, class T>
struct script_side {
    using type = T;
};
template <class Conv, class T>
    requires requires { typename Conv::template rule<T>::script_type; }
struct script_side<Conv, T> {
    using type = typename Conv::template rule<T>::script_type;
};

// A declared type with its plain type replaced by the script-side one, keeping
// the reference and const form.
template <class Conv, class D>
struct script_param {
    using plain = std::remove_cvref_t<D>;
    using side = typename script_side<Conv, plain>::type;
    using with_const = std::conditional_t<std::is_const_v<std::remove_reference_t<D>>, const side, side>;
    using type = std::conditional_t<std::is_lvalue_reference_v<D>, with_const&, side>;
};
template <class Conv, class D>
    requires std::is_void_v<D>
struct script_param<Conv, D> {
    using type = void;
};

// The script signature G of a native signature: R (*)(P1, ..., Pn).
template <class Conv, class Sig>
struct script_signature;
template <class Conv, class R, class... A>
struct script_signature<Conv, R(A...)> {
    using type = typename script_param<Conv, R>::type (*)(typename script_param<Conv, A>::type...);
};

template <class Conv, class Sig>
using script_signature_t = typename script_signature<Conv, Sig>::type;

template <class G>
struct signature_arity;
template <class R, class... A>
struct signature_arity<R (*)(A...)> : std::integral_constant<std::size_t, sizeof...(A)> {};

template <std::size_t I, class... A>
using nth_type = std::tuple_element_t<I, std::tuple<A...>>;

}  // namespace qx_impl
