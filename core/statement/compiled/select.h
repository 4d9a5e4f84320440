// The selectors: for each kind of statement with a compiled form, the one
// function that reads its tree and decides its shape (README.md lists every
// shape, what selects it and the general routine it must match). A form's
// constructor calls its selector once, then installs the routine its shape
// names; nothing else picks a shape.
#pragma once
#include "statement/compiled/body.h"
#include "statement/compiled/counted.h"
#include "statement/compiled/forms.h"

namespace qx::compiled {

// An expression line's shape, its operands set in f (target, l, r, member,
// fixed, source, index, object) as the shape reads them.
line::shape select_line(line& f, const node* n);

// A condition's shape, its operands set in t (l, r, compares, fast).
test::shape select_test(test& t, const node* n);

// A for's (step given) or a while's (step nullptr) fused loop, from the
// shapes of its condition, step and body: counted::shape::none when it does
// not fuse.
counted::shape select_loop(const test& cond, const line* step, const body& pass);

}  // namespace qx::compiled
