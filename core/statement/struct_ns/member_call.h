// Member calls of structures' member functions with their arguments held in
// place (runtime/eval/member_calls.h): a script member function runs through
// its call routine from the held arguments; any other callable found there
// gets them in an argument vector, as the general call gives it.
#pragma once
#include "lexer/tokens.h"

namespace qx {

struct statement_seams;
// Gives the runtime the routines for such calls and their sites (statement/seams.h).
void fill_member_calls(statement_seams& s) noexcept;

class runtime_type;
// A condition that is the member call site n, a.name(...) or p->name(...), of
// a script member function whose body is one return (compiled/call_test.h):
// 1 or 0, the callee's boolean handed over without a record; -1, nothing run
// and nothing changed, for anything the site's fast path would not call.
using member_condition_fn = int (*)(runtime_type& rt, const expr_tree::node* n);
// The routine for the site at n, or nullptr for a site it never fits.
member_condition_fn member_condition_for(const expr_tree::node* n) noexcept;

// Whether the call site at n runs the member call site's handler now (for tests).
bool is_member_call_site(const expr_tree::node* n) noexcept;

}  // namespace qx
