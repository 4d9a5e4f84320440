// Names resolved when a script compiles: each name read whose binding is proved
// to be the running function's own (or the program's own, at its top level) is
// fixed to the scope it is bound in, counted out from the innermost scope
// (tree.h). Everything else keeps the lookup by name: callers' variables and
// globals read from a function, a name defined later in the same block, and any
// name that passes through a block binding names that cannot be known here.
#pragma once
#include <cstddef>

#include "statement/statement.h"

namespace qx {

// Resolves the statements of a program's top level from index first on, and
// every function defined in them. Does nothing while names_fixed_off() holds.
void fix_names(const statement_list& program, std::size_t first = 0);

// For tests only: QX_TEST_NAMES_BY_LOOKUP set (to anything but empty or "0")
// in the environment leaves every name to the lookup by name, so that a run
// with it and one without can be compared.
bool names_fixed_off() noexcept;

}  // namespace qx
