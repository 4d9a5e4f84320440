// Built-in methods that a member call may run without the callable's argument
// vector and function object: the native function called straight from an
// array of arguments, with the same checks, result and error routing as the
// callable it stands beside (type_ext/direct_method.h makes both).
#pragma once
#include <cstddef>

#include "quenscript/value.h"

namespace qx {

// args[0] is the object, args[1..n) the arguments.
using direct_method_fn = any (*)(any* args, std::size_t n);

// Registered once at start-up, before any script runs; the callable's holder
// is kept alive by the table, so a holder found in a slot is never a new one
// at a freed address.
void register_direct_method(const any& method, direct_method_fn fn);

// The direct routine of the callable held by h, or nullptr.
direct_method_fn direct_method_of(const any::baseHolder* h) noexcept;

}  // namespace qx
