// The typed caller of one native signature: count, arguments (last first),
// the call, the result.
#pragma once
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/cni/conversion.h"
#include "quenscript/cni/result.h"
#include "quenscript/cni/signature.h"
#include "quenscript/value_types.h"

namespace qx_impl {

// Sig is the wrapped callable's own signature as a free function, G its
// script signature and Conv the conversion set both were made with.
template <class Sig, class G, class Conv = no_conversions>
class cni_helper;

template <class R, class... A, class G, class Conv>
class cni_helper<R(A...), G, Conv> {
    static_assert((!std::is_rvalue_reference_v<A> && ...), "native parameters are values or lvalue references");

public:
    static constexpr std::size_t arity = sizeof...(A);

    std::function<R(A...)> fn;

    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, cni_helper>)
    explicit cni_helper(F&& f) : fn(std::forward<F>(f)) {}

    any call(std::vector<any>& args) const { return call_held(args.data(), args.size()); }

    // The same call over args[0..n) held in place by the caller.
    any call_held(any* args, std::size_t n) const {
        if (n != arity) [[unlikely]]
            throw_wrong_count(arity, n);
        return convert_from<arity>(args);
    }

    // As call_held, for a condition: a native whose result is a boolean (and
    // no conversion set changes it) answers 0 or 1 without a record; any other
    // leaves its value in other and answers -1.
    int call_test(any* args, std::size_t n, any& other) const {
        if constexpr (std::is_same_v<R, bool> && !has_result_conversion<Conv, bool>) {
            if (n != arity) [[unlikely]]
                throw_wrong_count(arity, n);
            return convert_raw<arity>(args) ? 1 : 0;
        } else {
            other = call_held(args, n);
            return -1;
        }
    }

private:
    // As convert_from, handing over the native result itself.
    template <std::size_t I, class... Done>
    R convert_raw(any* args, Done&&... done) const {
        if constexpr (I == 0) {
            if (!fn) throw std::bad_function_call();
            return fn(std::forward<Done>(done)...);
        } else {
            using D = nth_type<I - 1, A...>;
            decltype(auto) arg = argument_of<Conv, D, I - 1>::convert(args[I - 1]);
            return convert_raw<I - 1>(args, std::forward<decltype(arg)>(arg), std::forward<Done>(done)...);
        }
    }

    // Converts parameter I-1 and goes on to the ones before it, carrying the
    // converted arguments of the later positions; a converted temporary lives in
    // this frame until the call returns.
    template <std::size_t I, class... Done>
    any convert_from(any* args, Done&&... done) const {
        if constexpr (I == 0) {
            if (!fn) throw std::bad_function_call();
            if constexpr (std::is_void_v<R>) {
                fn(std::forward<Done>(done)...);
                return qx::make_null_pointer();
            } else {
                return wrap_result<R, Conv>(fn(std::forward<Done>(done)...));
            }
        } else {
            using D = nth_type<I - 1, A...>;
            decltype(auto) arg = argument_of<Conv, D, I - 1>::convert(args[I - 1]);
            return convert_from<I - 1>(args, std::forward<decltype(arg)>(arg), std::forward<Done>(done)...);
        }
    }
};

}  // namespace qx_impl
