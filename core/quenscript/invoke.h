// Calls of a callable or bound method held in a value, with one or two
// arguments: how structures call their special members.
#pragma once
#include "quenscript/any.h"

namespace qx {

using qx_impl::any;

// f holds a qx::callable (called with the arguments) or a qx::object_method
// (called with its object first); anything else: "Invoke non-callable object.".
any invoke_callable_1(any f, any a);
any invoke_callable_2(any f, any a, any b);

}  // namespace qx
