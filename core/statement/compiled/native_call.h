// Member call sites `a.name(...)` whose receiver is a library or module value
// (a string, an array, a stream, a module's result): the native function found
// in the receiver type's table once per site, revalidated on each call by the
// receiver's holder type and the table slot's callable, and called with the
// object and the arguments held in a fixed array: no bound method, no
// argument vector, no function object between the site and the native.
#pragma once
#include "runtime/runtime.h"

namespace qx::compiled {

// The handler for the member call site n that met a receiver other than a
// structure instance: the held native call when the site's arguments fit,
// else the general call. Anything the site was not made for (another type, a
// member rebound, a script function in the table) takes the general call,
// which gives the values and the errors.
runtime_type::eval_handler native_site_for(const runtime_type::node* n) noexcept;

// The member call site n by `.` on a name as a condition: 0 or 1 from a
// library or module method whose result is a boolean, without a record; -1
// for anything else, the call's value (as the site's handler gives it) in
// other. nullptr for any other site.
using native_condition_fn = int (*)(runtime_type&, const runtime_type::node*, any& other);
native_condition_fn native_condition_for(const runtime_type::node* n) noexcept;

}  // namespace qx::compiled
