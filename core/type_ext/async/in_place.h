// The mark of a callable that belongs to the interpreting thread: its function
// object's target is the original one held in a marker type, so every copy of
// the callable keeps the mark. The marker holds a wrapped native or a raw
// function directly and calls it inline: a marked entry costs no call more than
// an unmarked one.
#pragma once
#include <functional>

#include "quenscript/cni.h"
#include "quenscript/cni/marked.h"
#include "quenscript/value.h"

namespace qx_impl::runtime_qx_ext {

using qx_impl::in_place_call;

using raw_function = any (*)(qx::args_type&);

// Marks a callable value (once; a marked one stays as it is).
void mark_in_place(any& entry);

// The wrapped native behind a callable, marked or not; null for any other target.
const cni* native_of(const qx::callable& c);

}  // namespace qx_impl::runtime_qx_ext
