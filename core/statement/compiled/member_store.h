// Lines that write a member place (member_place.h): x.m = e, p->m op= e for
// += -= *=, ++this.n and --a[k]->n, their value dropped. The value is read
// first, then the place, as the general assignment reads them; the write is
// the one a name's line makes (store, compound_record, step_record), so what
// it leaves is what the general assignment leaves in the member's slot.
// Anything else, and any miss, is the general assignment's.
#pragma once
#include "statement/compiled/forms.h"
#include "statement/compiled/member_place.h"

namespace qx::compiled {

// What a line writing a place holds beside the line's own operands: the
// place (its base is the line's target, its index the leaf l) and the
// routines chosen for its operator and value.
struct member_store_plan final : expr {
    place at;
    line::run_fn run = nullptr;
    line::found_fn found = nullptr;
    explicit member_store_plan(const place& p) : expr(no_value), at(p) {}
    // Never read as an operand.
    static bool no_value(const expr&, runtime_type&, value&) { return false; }
};

// Sets f up when n, an expression line with the signal s, writes a place:
// false, f unchanged in what its shape reads, for anything else.
bool member_store(line& f, const node* n, signal_types s);

// The run step of such a line, and its step on found records (nullptr when
// its value is an expression, which needs the names looked up).
void run_member_store(const line& f, runtime_type& rt);
line::found_fn member_store_found(const line& f) noexcept;

}  // namespace qx::compiled
