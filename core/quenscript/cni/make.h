// qx::make_cni: a native function, member function pointer or function object
// made into a protected callable value.
#pragma once
#include <functional>
#include <type_traits>
#include <utility>

#include "quenscript/any.h"
#include "quenscript/cni/holder.h"
#include "quenscript/value_types.h"

namespace qx {

// kind: plain, foldable, member_function, property or regular_only. Conv is a
// conversion set (see cni/conversion.h); the core wraps everything without one.
template <class Conv = qx_impl::no_conversions, class F>
qx_impl::any make_cni(F&& fn, callable::types kind) {
    // The fresh holder is handed to the callable directly; the value owns it alone.
    qx_impl::cni wrapped = qx_impl::cni::wrap<F, Conv>(std::forward<F>(fn));
    return qx_impl::any::make_protect<callable>(callable{std::move(wrapped), kind});
}

// foldable true: the optimizer may call it while compiling when every argument is constant.
template <class Conv = qx_impl::no_conversions, class F>
qx_impl::any make_cni(F&& fn, bool foldable) {
    return make_cni<Conv>(std::forward<F>(fn), foldable ? callable::foldable : callable::plain);
}

}  // namespace qx
