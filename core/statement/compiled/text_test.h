// Conditions that compare a text with a text constant: x == "text" and
// x != "text" (the constant on either side), x a name or name[i] with i a
// name or number constant, read in place without a record for either side.
#pragma once
#include "statement/compiled/forms.h"

namespace qx::compiled {

// The check for the condition at n (parentheses off) when it has that shape,
// its operands set in t; else nullptr.
test::check_fn text_check(const node* n, test& t);

}  // namespace qx::compiled
