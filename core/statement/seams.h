// What the statement layer gives the runtime below it (runtime/statement_seams.h).
#pragma once
#include "runtime/statement_seams.h"

namespace qx {

// Fills s: call sites that learn their callee, member call sites and the call
// of a structure's member function with its arguments held in place. Also
// learns, once, the words the call sites read a callable by
// (quenscript/foreign_layouts.h). The first instance made calls it.
void fill_statement_seams(statement_seams& s) noexcept;

}  // namespace qx
