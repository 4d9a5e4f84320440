/*
 * Picks the answering function for a member call site once, when the node is built; evaluation
 * then only calls it through the node.
 */
#include "statement/compiled/call_test.h"

#include "statement/struct_ns/member_call.h"

namespace qx::compiled {

namespace {

struct member_test final : expr {
    const node* site;
    member_condition_fn answer;
    member_test(const node* n, member_condition_fn f) noexcept : expr(eval_member_test), site(n), answer(f) {}

    static bool eval_member_test(const expr& e, runtime_type& rt, value& out) {
        const auto& t = static_cast<const member_test&>(e);
        const int r = t.answer(rt, t.site);
        // Negative means a miss, returned before out is written; 0 is a successful false, 1 a
        // successful true.
        if (r < 0) [[unlikely]]
            return false;
        out.k = kind::boolean;
        out.b = r != 0;
        return true;
    }
};

}  // namespace

const expr* call_test(const node* n, arena& nodes) {
    const member_condition_fn f = member_condition_for(n);
    return f ? nodes.make<member_test>(n, f) : nullptr;
}

}  // namespace qx::compiled
