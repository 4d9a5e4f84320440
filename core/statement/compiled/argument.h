// A call argument that none of the shapes of call_args::fast reads, compiled
// once into nodes (expr.h) and evaluated by them at every call: `i + 1 < n`,
// `a[i + 1]`, `this.x * dt + v`, `(s * 7 + d) % 1000003`. The nodes run no
// script code and change nothing, so an argument read by them needs no
// handle taken before it, as the shapes read in place need none. A node that
// meets what it was not made for takes the general path for that run, and
// after miss_limit misses for good.
#pragma once
#include "runtime/runtime.h"

namespace qx::compiled {

// The argument whose tree's root is e (no name and no constant: call_args
// reads those) into the empty slot, as the general call's argument vector
// holds it: a number or a boolean in a new record, an element's or a
// member's record shared. False, nothing changed, when its nodes miss or it
// has none; an unbound name's error is thrown as the general path throws it.
bool argument(runtime_type& rt, const runtime_type::node* e, any& slot);

}  // namespace qx::compiled
