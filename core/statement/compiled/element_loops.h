// Fused loops whose body is one element store, a[r] = constant or a[r] = name
// (a fill, a sieve's marking): a for whose condition compares two names or
// number constants and whose step is by one or by a leaf. The first pass runs
// as the counted loop runs it; the later ones read every name through the
// record the first pass found it in, since nothing but the loop itself runs
// between them: a pending event, the step hook armed, or any miss ends that
// and hands the rest of the run to the loop statement. And a for whose body
// is one if on an element, a[r] or !a[r] (a sieve's test), with the element
// read inline.
#pragma once
#include "statement/compiled/counted.h"

namespace qx::compiled {

// The run of a loop of one of those shapes (counted::shape::element_store,
// element_if).
counted::run_fn element_loop_routine(const counted& c);

}  // namespace qx::compiled
