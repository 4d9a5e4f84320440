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

// Whether the call site at n runs the member call site's handler now (for tests).
bool is_member_call_site(const expr_tree::node* n) noexcept;

}  // namespace qx
