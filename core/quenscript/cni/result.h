// The value a native result becomes.
#pragma once
#include <type_traits>
#include <utility>

#include "quenscript/any.h"
#include "quenscript/cni/conversion.h"

namespace qx_impl {

// R is the native result type (never void here). An any passes as returned;
// anything else is held, decayed, as a new constant, after its declared
// conversion if the set has one.
template <class R, class Conv, class V>
any wrap_result(V&& result) {
    using T = std::decay_t<R>;
    if constexpr (std::is_same_v<T, any>) {
        return any(std::forward<V>(result));
    } else if constexpr (has_result_conversion<Conv, T>) {
        using rule = typename Conv::template rule<T>;
        return any::make_constant<typename rule::script_type>(rule::to_script(result));
    } else {
        return any::make_constant<T>(std::forward<V>(result));
    }
}

}  // namespace qx_impl
