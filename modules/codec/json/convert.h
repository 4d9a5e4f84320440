// Script values to JSON values and back.
#pragma once
#include "json/value_type.h"

namespace cni_root_namespace::json {

// Containers nested deeper than this are refused ("Stack overflow."), which
// also ends the conversion of a container that holds itself.
inline constexpr unsigned max_depth = 1000;

Json::Value from_var(const qx_impl::any& v);
qx_impl::any to_var(const Json::Value& v);

}  // namespace cni_root_namespace::json
