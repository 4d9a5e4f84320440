// Call sites f(...) that learn, on their first evaluation, whether they call a
// script function: such a site evaluates its arguments in place and runs the
// function without an argument vector; every other site keeps the general call
// unchanged. A script site that meets anything else (a native, a bound method, a
// non-callable) makes that call the general way and is general from then on.
#pragma once
#include "lexer/tokens.h"

namespace qx {

struct statement_seams;
// Has every call site decoded from now on learn its callee (statement/seams.h).
void fill_call_sites(statement_seams& s) noexcept;

// Whether the call site at n runs as a script site now (for tests).
bool is_script_site(const expr_tree::node* n) noexcept;

class function;
// For tests: the function a script site calls straight from the callee's
// record, without the general checks (nullptr: it takes them); and the one
// those checks give (a script function of this core), else nullptr.
const function* direct_callee_of(const qx_impl::any& callee) noexcept;
const function* checked_callee_of(const qx_impl::any& callee) noexcept;

}  // namespace qx
