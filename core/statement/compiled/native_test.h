// Conditions whose operand is a member call: `if r.empty()`, `if !m.empty()`,
// `while f.good()`, `if m.str(3) == "text"`. The call runs through its site's
// handler (library and module methods with their arguments held), and the
// condition reads its boolean or compares its text without the general
// condition's dispatch; a script member function whose one return gives a
// boolean is asked first, as call_test asks it.
#pragma once
#include "statement/compiled/expr.h"

namespace qx::compiled {

// The node for the condition at n (parentheses taken off) when it is a member
// call by `.`, `!` of one, or one compared by == or != with a text constant; else
// nullptr. The node answers what the general condition answers, with its
// errors; once the call has run it never hands the condition back.
const expr* native_test(const node* n, arena& nodes);

}  // namespace qx::compiled
