// The wrapped native callable: cni owns one holder, which knows the signature.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/cni/helper.h"
#include "quenscript/cni/signature.h"
#include "quenscript/helpers.h"

namespace qx_impl {

// The order of these virtual operations is shared by the host and every
// module: a module's holders are called through the host's core.
class cni_holder_base {
public:
    virtual ~cni_holder_base() = default;
    virtual std::uint64_t argument_count() const = 0;
    virtual cni_holder_base* clone() const = 0;
    virtual any call(std::vector<any>& args) const = 0;
    // The same call over args[0..n), held in place by the caller (no vector).
    virtual any call_held(any* args, std::size_t n) const = 0;
    // For a condition: 0 or 1 from a native whose result is a boolean, without
    // a record; else -1, the value left in other.
    virtual int call_test(any* args, std::size_t n, any& other) const = 0;
};

// F is the decayed type of the wrapped callable, G its script signature.
template <class F, class G, class Conv = no_conversions>
class cni_holder final : public cni_holder_base {
public:
    using helper_type = cni_helper<native_signature_t<F>, G, Conv>;
    helper_type helper;

    template <class Fn>
        requires(!std::is_same_v<std::remove_cvref_t<Fn>, cni_holder>)
    explicit cni_holder(Fn&& fn) : helper(std::forward<Fn>(fn)) {}
    cni_holder(const cni_holder&) = default;

    std::uint64_t argument_count() const override { return signature_arity<G>::value; }
    cni_holder_base* clone() const override { return new cni_holder(*this); }
    any call(std::vector<any>& args) const override { return helper.call(args); }
    any call_held(any* args, std::size_t n) const override { return helper.call_held(args, n); }
    int call_test(any* args, std::size_t n, any& other) const override { return helper.call_test(args, n, other); }
};

// Holder type for callable F wrapped under conversion set Conv.
template <class F, class Conv = no_conversions>
using cni_holder_for = cni_holder<F, script_signature_t<Conv, native_signature_t<F>>, Conv>;

class cni {
public:
    cni_holder_base* holder = nullptr;

    cni() noexcept = default;
    // Takes ownership of a fresh holder.
    explicit cni(cni_holder_base* h) noexcept : holder(h) {}

    template <class F, class Conv = no_conversions>
    static cni wrap(F&& fn) {
        return cni(new cni_holder_for<std::decay_t<F>, Conv>(std::forward<F>(fn)));
    }

    cni(const cni& other) : holder(other.holder ? other.holder->clone() : nullptr) {}
    cni(cni&& other) noexcept : holder(std::exchange(other.holder, nullptr)) {}
    cni& operator=(const cni& other) {
        if (this != &other) {
            cni copy(other);
            std::swap(holder, copy.holder);
        }
        return *this;
    }
    cni& operator=(cni&& other) noexcept {
        std::swap(holder, other.holder);
        return *this;
    }
    ~cni() { delete holder; }

    std::uint64_t argument_count() const { return holder ? holder->argument_count() : 0; }

    // Calls the holder and hands every error to the process context's handlers;
    // nothing leaves it but what a handler throws. Inline, so that the callable's
    // function object reaches the holder without a call of its own.
    any operator()(std::vector<any>& args) const {
        try {
            if (!holder) [[unlikely]]
                throw std::bad_function_call();
            return qx::try_move(holder->call(args));
        } catch (...) {
            return route_error();
        }
    }

    // As operator(), over arguments held in place by the caller.
    any call_held(any* args, std::size_t n) const {
        try {
            if (!holder) [[unlikely]]
                throw std::bad_function_call();
            return qx::try_move(holder->call_held(args, n));
        } catch (...) {
            return route_error();
        }
    }

    // As call_held, for a condition (cni_holder_base::call_test); an error
    // routed to a handler that returns leaves its value in other.
    int call_test(any* args, std::size_t n, any& other) const {
        try {
            if (!holder) [[unlikely]]
                throw std::bad_function_call();
            const int answer = holder->call_test(args, n, other);
            if (answer < 0) other = qx::try_move(other);
            return answer;
        } catch (...) {
            other = route_error();
            return -1;
        }
    }

    // The same routing for a native function called straight, not through a
    // holder (the core's direct member calls); only inside a catch block.
    static any route_current_error() { return route_error(); }

private:
    // Called while an error is handled: passes it to the handler of its kind;
    // when the handler returns, the call yields a plain null pointer.
    [[gnu::cold]] static any route_error();
};

static_assert(sizeof(cni) == sizeof(void*));

}  // namespace qx_impl
