// Conditions that compare a name, or a member of one, with null: x == null,
// x != null, either side, x a name, o.m or p->m. Answered from the record the
// operand holds, without a boolean record: what the general "==" answers for
// one of this core's pointers, numbers or booleans, none of whose comparisons
// with a null pointer runs script code. Anything else is a miss, which the
// general path answers (and raises its errors).
#pragma once
#include "statement/compiled/forms.h"

namespace qx::compiled {

// The shape of the condition at n when it is such a comparison, its operand
// set in t (l, member); general otherwise.
test::shape null_shape(test& t, const node* n);

// The check of a null comparison's shape, and its check on found records.
test::check_fn null_routine(test::shape s);
test::found_fn null_found(test::shape s);

// x == null for the record v: 1 or 0, or -1 for a holder it does not know
// (another type, or a module's copy of a holder), which may compare otherwise.
// An empty handle equals no record.
[[gnu::always_inline]] inline int null_answer(const any& v) noexcept {
    if (!v.content) return 0;
    const void* w = holder_word(v);
    if (w == core_word<pointer>()) [[likely]]
        return static_cast<const any::holder<pointer>*>(v.content->data)->held.target.content == nullptr;
    if (w == core_word<numeric>() || w == core_word<bool>()) return 0;
    return -1;
}

}  // namespace qx::compiled
