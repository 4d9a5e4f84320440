#include "statement/function/call_args.h"

namespace qx::call_args {

// Out of line: the shapes read in place stay small where they are inlined.
any general(runtime_type& rt, const node* e) { return rt.parse_expr(e); }

}  // namespace qx::call_args
