// The mark of a callable that belongs to the interpreting thread: its function
// object wraps the original one, so every copy of the callable keeps the mark.
#pragma once
#include <functional>

#include "quenscript/value.h"

namespace qx_impl::runtime_qx_ext {

struct in_place_call {
    std::function<any(qx::args_type&)> inner;
    any operator()(qx::args_type& args) const { return inner(args); }
};

// Marks a callable value (once; a marked one stays as it is).
void mark_in_place(any& entry);

}  // namespace qx_impl::runtime_qx_ext
