// The void result of a direct method: a new record over a holder every such
// record shares, which must look like make_null_pointer's own value and outlive
// every record that held it.
#include <gtest/gtest.h>

#include <vector>

#include "quenscript/cycles.h"
#include "quenscript/helpers.h"
#include "quenscript/value.h"

namespace void_result_test {

using qx_impl::any;

TEST(VoidResult, LooksLikeAFreshNullPointer) {
    const any fresh = qx::make_null_pointer();
    const any a = qx::make_void_result();
    const any b = qx::make_void_result();
    ASSERT_TRUE(a.is<qx::pointer>());
    EXPECT_NE(a.content, b.content);
    EXPECT_EQ(a.content->refcount, 1);
    EXPECT_EQ(a.content->protect_level, fresh.content->protect_level);
    EXPECT_EQ(a.content->is_rvalue, fresh.content->is_rvalue);
    EXPECT_FALSE(a.unsafe_cval<qx::pointer>().target.has_value());
    EXPECT_EQ(a.to_string(), fresh.to_string());
    EXPECT_EQ(a.type_name(), fresh.type_name());
    EXPECT_TRUE(a == fresh);
    EXPECT_TRUE(a == b);
}

TEST(VoidResult, HolderOutlivesEveryRecord) {
    const std::size_t listed = qx_impl::tracked_count();
    std::vector<any> kept;
    for (int i = 0; i < 100; ++i) kept.push_back(qx::make_void_result());
    // A copy of a null shares the one holder too; a swap moves it elsewhere.
    any copied = qx::clone(kept[0]);
    EXPECT_EQ(copied.content->data, kept[0].content->data);
    any other = any::make<qx::numeric>(12345678);
    qx::swap(other, kept[1]);
    EXPECT_TRUE(other.is<qx::pointer>());
    kept.clear();
    other = any::make<qx::numeric>(1);
    copied.recycle();
    EXPECT_EQ(qx_impl::tracked_count(), listed);
    const any again = qx::make_void_result();
    EXPECT_FALSE(again.unsafe_cval<qx::pointer>().target.has_value());
    EXPECT_EQ(again.to_string(), "null");
}

}  // namespace void_result_test
