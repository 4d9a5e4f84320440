// add_method<fn>: a built-in method as a callable value (as make_cni makes it)
// and as a direct routine that a member call runs from its array of
// arguments: the same argument checks (the count, then each argument from the
// last), the same result and the same error routing, without the argument
// vector and the two function objects between the call and fn.
#pragma once
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "quenscript/cni.h"
#include "runtime/direct_methods.h"
#include "type_ext/registry.h"

namespace qx_impl {

template <auto Fn, class Sig = native_signature_t<decltype(Fn)>>
struct direct_caller;

template <auto Fn, class R, class... A>
struct direct_caller<Fn, R(A...)> {
    static constexpr std::size_t arity = sizeof...(A);

    static any call(any* args, std::size_t n) {
        try {
            if (n != arity) [[unlikely]]
                throw_wrong_count(arity, n);
            return qx::try_move(convert_from<arity>(args));
        } catch (...) {
            return cni::route_current_error();
        }
    }

    // For a condition, when R is a boolean: the same checks and call, the
    // answer without a record.
    static int test(any* args, std::size_t n, any& other) {
        try {
            if (n != arity) [[unlikely]]
                throw_wrong_count(arity, n);
            return convert_raw<arity>(args) ? 1 : 0;
        } catch (...) {
            other = cni::route_current_error();
            return -1;
        }
    }

    // The routine for conditions, if R is a boolean.
    static constexpr qx::direct_test_fn test_routine() noexcept {
        if constexpr (std::is_same_v<R, bool>)
            return &test;
        else
            return nullptr;
    }

private:
    template <std::size_t I, class... Done>
    static R convert_raw(any* args, Done&&... done) {
        if constexpr (I == 0) {
            return Fn(std::forward<Done>(done)...);
        } else {
            using D = nth_type<I - 1, A...>;
            decltype(auto) arg = argument_of<no_conversions, D, I - 1>::convert(args[I - 1]);
            return convert_raw<I - 1>(args, std::forward<decltype(arg)>(arg), std::forward<Done>(done)...);
        }
    }

    // As cni_helper: parameter I-1 first, then the ones before it.
    template <std::size_t I, class... Done>
    static any convert_from(any* args, Done&&... done) {
        if constexpr (I == 0) {
            if constexpr (std::is_void_v<R>) {
                Fn(std::forward<Done>(done)...);
                return qx::make_void_result();
            } else {
                return wrap_result<R, no_conversions>(Fn(std::forward<Done>(done)...));
            }
        } else {
            using D = nth_type<I - 1, A...>;
            decltype(auto) arg = argument_of<no_conversions, D, I - 1>::convert(args[I - 1]);
            return convert_from<I - 1>(args, std::forward<decltype(arg)>(arg), std::forward<Done>(done)...);
        }
    }
};

// Adds fn under name, as add(ns, name, qx::make_cni(fn, kind)) does, and
// registers its direct routine.
template <auto Fn>
void add_method(const std::shared_ptr<qx::name_space>& ns, std::string_view name, qx::callable::types kind) {
    const any method = qx::make_cni(Fn, kind);
    add(ns, name, method);
    qx::register_direct_method(method, &direct_caller<Fn>::call, direct_caller<Fn>::test_routine());
}

template <auto Fn>
void add_method(const std::shared_ptr<qx::name_space>& ns, std::string_view name, bool foldable) {
    add_method<Fn>(ns, name, foldable ? qx::callable::foldable : qx::callable::plain);
}

// A built-in global function as a type of its own, so that its native holder's
// type tells which function a callable runs (register_direct_function).
template <auto Fn, class Sig = native_signature_t<decltype(Fn)>>
struct builtin_fn;
template <auto Fn, class R, class... A>
struct builtin_fn<Fn, R(A...)> {
    R operator()(A... a) const { return Fn(std::forward<A>(a)...); }
};

// The callable value of the built-in function Fn, as make_cni(Fn, kind) makes
// it; its direct routine is registered the first time.
template <auto Fn>
any make_builtin_function(std::string_view name, qx::callable::types kind) {
    static const bool registered = [name] {
        qx::register_direct_function(name, typeid(cni_holder_for<builtin_fn<Fn>>), &direct_caller<Fn>::call);
        return true;
    }();
    (void)registered;
    return qx::make_cni(builtin_fn<Fn>{}, kind);
}

}  // namespace qx_impl
