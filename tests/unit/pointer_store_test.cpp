// "=" of pointers in the compiled forms: the left record's own holder takes
// the new target in place, a record over the shared null holder gets a
// holder of its own first, and the general step still copies.
#include <gtest/gtest.h>

#include "quenscript/cycles.h"
#include "quenscript/value.h"
#include "runtime/eval/in_place.h"

namespace pointer_store_test {

using qx_impl::any;

any pointer_to(const any& target) { return any::make<qx::pointer>(qx::pointer{target}); }
const any& target_of(const any& p) { return p.unsafe_cval<qx::pointer>().target; }

TEST(PointerStore, WritesTheTargetIntoTheLeftHolder) {
    const any a = any::make<qx::numeric>(1);
    const any b = any::make<qx::numeric>(2);
    any l = pointer_to(a);
    const any sharer = l;  // a second handle of the left record
    const any r = pointer_to(b);
    any::baseHolder* const own = l.content->data;
    ASSERT_TRUE(qx::in_place::assign_record(l, r));
    EXPECT_EQ(l.content->data, own);
    EXPECT_EQ(target_of(sharer).content, b.content);
    EXPECT_EQ(target_of(r).content, b.content);
    EXPECT_EQ(a.content->refcount, 1);
    EXPECT_EQ(b.content->refcount, 3);
    // null into it: the holder stays, its target goes.
    ASSERT_TRUE(qx::in_place::assign_record(l, qx::make_null_pointer()));
    EXPECT_EQ(l.content->data, own);
    EXPECT_FALSE(target_of(l).has_value());
    EXPECT_EQ(b.content->refcount, 2);
}

TEST(PointerStore, TheSharedNullHolderIsNeverWritten) {
    const any a = any::make<qx::numeric>(1);
    any l = qx::make_null_pointer();
    ASSERT_EQ(l.content->data, qx::null_holder);
    ASSERT_TRUE(qx::in_place::assign_record(l, qx::make_null_pointer()));
    EXPECT_EQ(l.content->data, qx::null_holder);
    ASSERT_TRUE(qx::in_place::assign_record(l, pointer_to(a)));
    EXPECT_NE(l.content->data, qx::null_holder);
    EXPECT_EQ(target_of(l).content, a.content);
    EXPECT_FALSE(qx::null_holder->held.target.has_value());
}

// The old target goes last: the right side may live inside it.
TEST(PointerStore, TheOldTargetGoesAfterTheNewOneIsHeld) {
    const any next = any::make<qx::numeric>(7);
    any node = pointer_to(pointer_to(next));  // node holds the only handle of its target
    ASSERT_TRUE(qx::in_place::assign_record(node, target_of(node)));
    EXPECT_EQ(target_of(node).content, next.content);
    EXPECT_EQ(next.content->refcount, 2);
}

TEST(PointerStore, OthersTakeTheGeneralPath) {
    const any a = any::make<qx::numeric>(1);
    any l = pointer_to(a);
    const any r = pointer_to(a);
    // The general step's own in-place case copies no pointer.
    EXPECT_FALSE(qx::in_place::assign(l, r));
    // A temporary is adopted by the general path.
    const any moved = qx::move(pointer_to(a));
    EXPECT_FALSE(qx::in_place::assign_record(l, moved));
    // Another type on either side.
    EXPECT_FALSE(qx::in_place::assign_record(l, a));
    any n = any::make<qx::numeric>(3);
    EXPECT_FALSE(qx::in_place::assign_record(n, r));
    // A constant is refused as the general "=" refuses it.
    any fixed = any::make_constant<qx::pointer>();
    EXPECT_THROW(qx::in_place::assign_record(fixed, r), std::exception);
    EXPECT_FALSE(target_of(fixed).has_value());
}

TEST(PointerStore, MakesNoHolders) {
    const any a = any::make<qx::numeric>(1);
    const any b = any::make<qx::numeric>(2);
    any l = pointer_to(a);
    const any ra = pointer_to(a);
    const any rb = pointer_to(b);
    const std::size_t listed = qx_impl::tracked_count();
    for (int i = 0; i < 100; ++i) {
        qx::in_place::assign_record(l, i % 2 ? ra : rb);
        EXPECT_EQ(qx_impl::tracked_count(), listed);
    }
}

}  // namespace pointer_store_test
