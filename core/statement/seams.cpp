/*
 * Fills one table of seams from call sites and member calls.
 */
#include "statement/seams.h"

#include "statement/function/call_site.h"
#include "statement/struct_ns/member_call.h"

namespace qx {

void fill_statement_seams(statement_seams& s) noexcept {
    fill_call_sites(s);
    fill_member_calls(s);
}

}  // namespace qx
