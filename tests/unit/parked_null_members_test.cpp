// A released instance with null pointer members: kept whole for the next
// instance of its layout when each null is a record only its scope holds,
// unprotected and not moved (what the build plan makes for a null literal);
// let go as ever when the record is shared, protected, moved, or holds a
// pointer of its own.
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "quenscript/cycles.h"
#include "quenscript/value.h"
#include "runtime/domain.h"
#include "runtime/structure.h"
#include "runtime/type.h"
#include "support/numbers.h"

namespace parked_null_members_test {

namespace {

using qx::any;
using qx::domain_type;
using qx::structure;
using qx_test::num;

const qx::type_id node_id(typeid(structure), 1);

TEST(ParkedNullMembers, KeptOnlyWhenEachNullIsTheScopesOwnRecord) {
    const any outside = qx::make_null_pointer();
    struct row {
        const char* name;
        std::function<any()> next;
        bool kept;
        // Tracked holders let go with the instance: itself, and a pointer holder of its own.
        std::size_t gone = 1;
    };
    const row rows[] = {
        {"a null record of its own", [] { return qx::make_null_pointer(); }, true},
        {"a null record held elsewhere too", [&] { return outside; }, false},
        {"a protected null record",
         [] {
             any p = qx::make_null_pointer();
             p.protect();
             return p;
         },
         false},
        {"a moved null record",
         [] {
             any p = qx::make_null_pointer();
             p.content->is_rvalue = true;
             return p;
         },
         false},
        {"a pointer holder of its own, no target", [] { return any::make<qx::pointer>(qx::pointer{}); }, false, 2},
    };
    for (const row& r : rows) {
        domain_type members;
        members.domain_add_var_local("v", num(1));
        // Bound as the scope's own record: the slot takes the handle given.
        members.domain_add_var_local("next", r.next());
        any x = any::make<structure>(node_id, "node", std::move(members));
        x.val<structure>().scope->take_layout();
        const qx::scope_identity layout = x.const_val<structure>().scope->identity();
        ASSERT_NE(layout, qx::scope_identity(0)) << r.name;
        const std::size_t listed = qx_impl::tracked_count();
        x.recycle();
        any::holder<structure>* h = qx::take_parked_instance(layout);
        EXPECT_EQ(h != nullptr, r.kept) << r.name;
        if (h) {
            // The kept null stays in its slot for the next instance's literal.
            const any& next = h->held.scope->slot(1);
            ASSERT_NE(next.content, nullptr) << r.name;
            EXPECT_EQ(next.content->data, qx::null_holder) << r.name;
            EXPECT_EQ(next.content->refcount, 1) << r.name;
            qx::drop_parked_instance(h);
        }
        EXPECT_EQ(qx_impl::tracked_count(), listed - r.gone) << r.name;
    }
    EXPECT_EQ(outside.content->refcount, 1);
}

}  // namespace

}  // namespace parked_null_members_test
