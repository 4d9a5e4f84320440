// Whether a block-like statement's body needs the scope it would push. A body
// that binds no name in it, at its own level, and cannot reach that scope in any
// other way leaves nothing in it to find: it runs in the scope around it, which
// saves the push and pop on every run. The name resolver is told the same
// through the statement's bindings, so fixed depths count the scopes that run.
#pragma once
#include <initializer_list>

#include "lexer/tree.h"
#include "statement/statement.h"

namespace qx::compiled {

// True when body (and the trees read in its scope, also) binds a name at its own
// level, or may reach its innermost scope as one: the scope tag local, a member
// access (a tag held in a variable), a call, a literal with a suffix or an object
// made (native code that reads the innermost scope). Always true while
// QX_TEST_TREE_WALK holds, so that the reference keeps every scope.
bool needs_scope(const statement_list& body, std::initializer_list<const expr_tree*> also = {});

// Marks the statements of bodies that run without a scope of their own (scoped
// false) for the debugger; the statement that runs them calls it once built.
void mark_scopeless(bool scoped, std::initializer_list<const statement_list*> bodies);

}  // namespace qx::compiled
