// A condition that is a member call, `if p->ready()`: the call made as its
// site makes it, the callee's one return handing its boolean over without a
// record (struct_ns/member_call.h, member_condition_for).
#pragma once
#include "statement/compiled/expr.h"

namespace qx::compiled {

// The node for the condition at n (parentheses taken off) when it is a member
// call site that may be called so; else nullptr. A node that misses has run
// nothing: the condition then takes the general path.
const expr* call_test(const node* n, arena& nodes);

}  // namespace qx::compiled
