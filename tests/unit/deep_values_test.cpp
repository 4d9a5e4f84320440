// Values nested deeper than a small native stack could follow: releasing them
// works on any stack, and text, comparison and copy either finish or refuse with
// "Stack overflow.", never crash. Everything runs on a small stack, so that a
// modest depth proves it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quenscript/value.h"
#include "support/small_stack.h"

namespace deep_values_test {

// A payload type of its own that holds a value, as structures and bound
// methods do, and counts its destructions.
struct box {
    static inline int destroyed = 0;
    qx_impl::any inner;
    ~box() { ++destroyed; }
};

namespace {

using deep_values_test::box;
using qx::numeric;
using qx_impl::any;
using qx_test::on_small_stack;

constexpr int deep = qx_test::too_deep_for_small_stack;

any num(long long v) { return any::make<numeric>(v); }

any in_array(any v) {
    any a = any::make<qx::array_type>();
    a.val<qx::array_type>().push_back(std::move(v));
    return a;
}
any in_list(any v) {
    any l = any::make<qx::list_type>();
    l.val<qx::list_type>().push_back(std::move(v));
    return l;
}
any in_map(any v) {
    any m = any::make<qx::hash_map_type>();
    m.val<qx::hash_map_type>().emplace(num(1), std::move(v));
    return m;
}
any in_pair(any v) { return any::make<qx::pair_type>(num(1), std::move(v)); }
any in_pointer(any v) { return any::make<qx::pointer>(qx::pointer{std::move(v)}); }
any in_box(any v) { return any::make<box>(box{std::move(v)}); }

using wrap_fn = any (*)(any);

struct nesting {
    const char* name;
    std::vector<wrap_fn> cycle;  // the wrappers of the levels, inside out, in turn
};

const nesting nestings[] = {
    {"array", {in_array}},
    {"list", {in_list}},
    {"hash map value", {in_map}},
    {"pair", {in_pair}},
    {"pointer", {in_pointer}},
    {"own payload", {in_box}},
    {"mixed", {in_array, in_list, in_map, in_pair, in_pointer, in_box}},
};
const nesting& mixed = nestings[6];

// The leaf is a box too, so that every row destroys at least one.
any build(const nesting& n, int levels) {
    any v = in_box(any());
    for (int i = 0; i < levels; ++i) v = n.cycle[i % n.cycle.size()](std::move(v));
    return v;
}

int boxes_in(const nesting& n, int levels) {
    int boxes = 1;
    for (int i = 0; i < levels; ++i) boxes += n.cycle[i % n.cycle.size()] == in_box;
    return boxes;
}

std::string error_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(DeepValues, ReleaseDestroysEveryLevelAtOnce) {
    on_small_stack([] {
        for (const nesting& n : nestings) {
            any v = build(n, deep);
            box::destroyed = 0;
            v.recycle();
            EXPECT_EQ(box::destroyed, boxes_in(n, deep)) << n.name;
        }
    });
}

TEST(DeepValues, PartsHeldElsewhereSurviveTheRelease) {
    on_small_stack([] {
        any inner = build(nestings[0], deep);
        any outer = inner;
        for (int i = 0; i < deep; ++i) outer = in_array(std::move(outer));
        box::destroyed = 0;
        outer.recycle();
        EXPECT_EQ(box::destroyed, 0);
        ASSERT_EQ(inner.content->refcount, 1);
        int levels = 0;
        for (const any* v = &inner; v->is<qx::array_type>(); v = &v->const_val<qx::array_type>().front()) ++levels;
        EXPECT_EQ(levels, deep);
        inner.recycle();
        EXPECT_EQ(box::destroyed, 1);
    });
}

// Fiber stacks may be as small as 256 KiB: the release must fit on one, the guard's
// limit being at its usual place.
TEST(DeepValues, ReleaseFitsOnASmallStack) {
    int destroyed = -1;
    on_small_stack([&] {
        any v = build(mixed, deep);
        box::destroyed = 0;
        v.recycle();
        destroyed = box::destroyed;
    });
    EXPECT_EQ(destroyed, boxes_in(mixed, deep));
}

// Each walk either finishes or stops at the stack limit with a runtime error,
// depending on how much stack one level takes in this build and this value.
TEST(DeepValues, TextComparisonAndCopyFinishOrRefuse) {
    const std::string done = "<no error>";
    const std::string overflow = "Runtime Error: Stack overflow.";
    on_small_stack(
        [&] {
            for (const nesting& n : nestings) {
                any a = build(n, deep);
                any b = build(n, deep);
                std::string outcome = error_text([&] { a.to_string(); });
                EXPECT_TRUE(outcome == done || outcome == overflow) << n.name << ": " << outcome;

                bool equal = true;
                outcome = error_text([&] { equal = a == b; });
                EXPECT_TRUE((outcome == done && !equal) || outcome == overflow) << n.name << ": " << outcome;

                any c = a;
                outcome = error_text([&] { qx::copy_no_return(c); });
                EXPECT_TRUE(outcome == done || outcome == overflow) << n.name << ": " << outcome;
                EXPECT_EQ(c.content == a.content, outcome == overflow) << n.name;  // a failed copy changes nothing
                c.recycle();

                EXPECT_THROW(a.hash(), qv::error) << n.name;  // containers have no hash: nothing to walk
                EXPECT_EQ(a.content->refcount, 1) << n.name;  // nothing was left behind
            }
        },
        qx_test::unwind_room);
}

}  // namespace

}  // namespace deep_values_test
