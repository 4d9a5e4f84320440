// name += a + b + ..., the sum holding a text constant: a line that appends
// each operand's text to the name's text where it is, instead of building the
// sum and appending that.
#pragma once
#include "statement/compiled/forms.h"

namespace qx::compiled {

// The run function of f when n has that shape (f's target set to the name),
// else nullptr. Decided once, by the shape alone: no other "+=" pays for it.
line::run_fn append_form(line& f, const node* n);

}  // namespace qx::compiled
