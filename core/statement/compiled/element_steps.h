// Compound assignments and steps of array elements, their value dropped:
// a[i] += x (and -= *= /= %= ^=), ++a[i], a[i]++, --a[i], a[i]--. The number
// in the element is worked on in place, as the general operators do when
// they reach it (a shared holder is replaced by a private one on the first
// write); anything else takes the general path.
#pragma once
#include "statement/compiled/forms.h"

namespace qx::compiled {

// The run step of one of those shapes (line::shape::element_increment to
// element_pow), its operands compiled into the line by select_line.
line::run_fn element_step_routine(line::shape s);

}  // namespace qx::compiled
