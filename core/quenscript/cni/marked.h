// The marker a callable of the interpreting thread carries (type_ext's thread
// rule): its function object's target is the original one held in
// in_place_call, so every copy keeps the mark. Here, below the library, so
// that a call site can reach the wrapped native behind a marked callable.
#pragma once
#include <functional>

#include "quenscript/cni/holder.h"
#include "quenscript/value_types.h"

namespace qx_impl {

template <class Target>
struct in_place_call {
    Target target;
    any operator()(qx::args_type& args) const { return target(args); }
};

// The wrapped native a callable runs, marked or not; null for any other target.
inline const cni* native_target(const qx::callable& c) noexcept {
    if (const cni* native = c.func.target<cni>()) return native;
    if (const auto* marked = c.func.target<in_place_call<cni>>()) return &marked->target;
    return nullptr;
}

}  // namespace qx_impl
