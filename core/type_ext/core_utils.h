// The built-in range(): constant ranges for scripts, foldable by the optimizer.
#pragma once
#include "quenscript/any.h"
#include "quenscript/value_types.h"

namespace qx {

// range(stop), range(start, stop) or range(start, stop, step): a constant range
// value. "Wrong size of the arguments. Expected 1, 2 or 3, provided <n>".
qx_impl::any range(args_type& args);

}  // namespace qx
