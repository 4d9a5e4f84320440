// Small functions of the core that several layers share.
#pragma once
#include <memory>
#include <string_view>

#include "quenscript/any.h"
#include "quenscript/numeric.h"
#include "quenscript/value_types.h"

namespace qx {

class name_space;

// range(stop), range(start, stop) or range(start, stop, step): a constant range
// value. "Wrong size of the arguments. Expected 1, 2 or 3, provided <n>".
qx_impl::any range(args_type& args);

// A protected value sharing the namespace.
qx_impl::any make_namespace(const std::shared_ptr<name_space>& ns);

// parse_number (number text to a number) is declared in quenscript/process.h,
// is_a (type identities) in runtime/type.h.

}  // namespace qx
