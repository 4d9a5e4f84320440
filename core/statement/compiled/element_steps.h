// Compound assignments and steps of array elements, their value dropped:
// a[i] += x (and -= *= /= %= ^=), ++a[i], a[i]++, --a[i], a[i]--. The number
// in the element is worked on in place, as the general operators do when
// they reach it (a shared holder is replaced by a private one on the first
// write); anything else takes the general path.
#pragma once
#include "statement/compiled/forms.h"

namespace qx::compiled {

// Sets f to run the tree at n, when n is such a statement whose operands all
// compile; false (f untouched) otherwise.
bool element_step_form(line& f, const node* n);

}  // namespace qx::compiled
