// name += a + b + ..., the sum holding a text constant: a line that appends
// each operand's text to the name's text where it is, instead of building the
// sum and appending that.
#pragma once
#include "statement/compiled/forms.h"

namespace qx::compiled {

// The run step of that shape (line::shape::append), f's target the name.
void run_append(const line& f, runtime_type& rt);

}  // namespace qx::compiled
