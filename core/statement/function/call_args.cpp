#include "statement/function/call_args.h"

#include "statement/compiled/forms.h"

namespace qx::call_args {

// Out of line: the shapes read in place stay small where they are inlined.
any general(runtime_type& rt, const node* e) { return rt.parse_expr(e); }

namespace {

// A built-in function's argument read in place as a script call's; the
// tree walk, the reference of tests, takes parse_expr alone.
bool read_built_in_argument(runtime_type& rt, const node* e, any& slot) {
    return !compiled::tree_walk_only() && fast(rt, e, slot);
}

[[maybe_unused]] const bool reader_given = (direct_argument = read_built_in_argument, true);

}  // namespace

}  // namespace qx::call_args
