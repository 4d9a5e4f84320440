// Booleans and small integers share immutable holders: every record holding the
// value points at one holder, and a write through any record first gives that
// record a private holder, so its aliases see the write and no other record does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "quenscript/cni.h"
#include "quenscript/value.h"

namespace shared_scalars_test {

namespace {

using qx::numeric;
using qx_impl::any;
using holder_n = any::holder<numeric>;
using holder_b = any::holder<bool>;

bool shared(const any& v) { return v.content->data == any::make<numeric>(v.const_val<numeric>()).content->data; }

any num(std::int64_t v) { return any::make<numeric>(v); }

TEST(SharedScalars, WhichValuesShareAHolder) {
    struct row {
        numeric value;
        bool shares;
    };
    const row rows[] = {
        {numeric(0), true},          {numeric(1), true},      {numeric(-1), true},      {numeric(-128), true},
        {numeric(1023), true},       {numeric(-129), false},  {numeric(1024), false},   {numeric(INT64_MIN), false},
        {numeric(INT64_MAX), false},
        // Whole floats in the same range, on holders of their own kind.
        {numeric(1.0L), true},       {numeric(0.0L), true},   {numeric(-0.0L), false},  {numeric(-128.0L), true},
        {numeric(1023.0L), true},    {numeric(-129.0L), false}, {numeric(1024.0L), false}, {numeric(2.5L), false},
        {numeric(-0.5L), false},     {numeric(1e30L), false},
    };
    for (const row& r : rows) {
        any a = any::make<numeric>(r.value), b = any::make<numeric>(r.value);
        EXPECT_EQ(a.content->data == b.content->data, r.shares) << a.to_string();
        EXPECT_NE(a.content, b.content);  // a record of its own all the same
        EXPECT_EQ(a.to_string(), qx::numeric_to_text(r.value));
        EXPECT_EQ(a.const_val<numeric>().is_integer, r.value.is_integer);
    }
    EXPECT_NE(num(1).content->data, any::make<numeric>(1.0L).content->data);
    EXPECT_EQ(any::make<bool>(true).content->data, any::make<bool>(true).content->data);
    EXPECT_EQ(any::make<bool>(false).content->data, any::make<bool>(false).content->data);
    EXPECT_NE(any::make<bool>(true).content->data, any::make<bool>(false).content->data);
    // Every creation form shares, whatever the record's level.
    EXPECT_EQ(any::make_constant<numeric>(5).content->data, num(5).content->data);
    EXPECT_EQ(any::make_protect<bool>(true).content->data, any(true).content->data);
    EXPECT_EQ(any::make_constant<numeric>(5).content->protect_level, 2);
}

// The float finder reads the number's bits: it must pick exactly the floats the
// plain arithmetic test picks, each onto the holder of its own value.
TEST(SharedScalars, WholeFloatsFoundAsTheArithmeticTestFindsThem) {
    auto general = [](long double f) {
        return f >= -128 && f <= 1023 && f == std::truncl(f) && !(f == 0 && std::signbit(f));
    };
    std::vector<long double> values = {0.0L, -0.0L, 1.0L, -1.0L, 0.5L, -0.5L, 1023.0L, 1023.5L, 1024.0L,
                                       -128.0L, -128.5L, -129.0L, 1e-4000L, -1e-4000L, 1e300L, -1e300L,
                                       std::numeric_limits<long double>::infinity(),
                                       -std::numeric_limits<long double>::infinity(),
                                       std::numeric_limits<long double>::quiet_NaN(),
                                       std::numeric_limits<long double>::denorm_min(),
                                       std::nextafterl(1.0L, 2.0L), std::nextafterl(1023.0L, 0.0L),
                                       std::nextafterl(-128.0L, 0.0L), std::nextafterl(-128.0L, -200.0L)};
    for (int q = -600; q <= 4200; ++q) values.push_back(q / 4.0L);
    for (const long double f : values) {
        const numeric n(f);
        any::holder<numeric>* h = qx_impl::shared_scalars<numeric>::find(n);
        ASSERT_EQ(h != nullptr, general(f)) << static_cast<double>(f);
        if (!h) continue;
        EXPECT_FALSE(h->held.is_integer);
        EXPECT_EQ(h->held.value.f, f);
        EXPECT_EQ(std::signbit(h->held.value.f), std::signbit(f));
    }
}

// The holders keep the layout that modules were built against; the mark sits in
// bytes the value's alignment leaves unused.
TEST(SharedScalars, HolderLayoutIsUnchanged) {
    holder_n* n = holder_n::allocator.alloc(numeric(5000));
    holder_b* b = holder_b::allocator.alloc(true);
    auto offset = [](const void* base, const void* field) {
        return static_cast<const char*>(field) - static_cast<const char*>(base);
    };
    EXPECT_EQ(offset(n, &n->held), 16);
    EXPECT_EQ(offset(b, &b->held), 8);
    EXPECT_EQ(offset(n, &n->mark()), 8);
    EXPECT_EQ(offset(b, &b->mark()), 9);
    EXPECT_FALSE(n->marked());
    EXPECT_FALSE(b->marked());
    EXPECT_TRUE(static_cast<holder_n*>(num(3).content->data)->marked());
    n->kill();
    b->kill();
}

// Each modifiable access, on one of two records that share a holder: the record
// written (and its alias) changes, the other record does not.
TEST(SharedScalars, ModifiableAccessUnsharesOnlyTheRecordWritten) {
    struct way {
        const char* name;
        void (*write)(const any&);
    };
    const way ways[] = {
        {"val", [](const any& v) { v.val<numeric>() = numeric(9); }},
        {"member_val", [](const any& v) { v.member_val<numeric>() = numeric(9); }},
        {"unsafe_val", [](const any& v) { v.unsafe_val<numeric>() = numeric(9); }},
        {"unsafe_store", [](const any& v) { v.unsafe_store<numeric>(numeric(9)); }},
        {"unsafe_assign", [](const any& v) { v.unsafe_assign<numeric>(any::make<numeric>(9)); }},
        {"native numeric&", [](const any& v) {
             const any fn = qx::make_cni([](numeric& n) { n = numeric(9); }, false);
             qx::args_type args{v};
             fn.const_val<qx::callable>().func(args);
         }},
    };
    for (const way& w : ways)
        for (const numeric four : {numeric(4), numeric(4.0L)}) {
            any written = any::make<numeric>(four), alias = written, other = any::make<numeric>(four);
            ASSERT_EQ(written.content->data, other.content->data);
            w.write(written);
            EXPECT_EQ(written.to_string(), "9") << w.name;
            EXPECT_EQ(alias.to_string(), "9") << w.name;
            EXPECT_EQ(other.to_string(), "4") << w.name;
            EXPECT_EQ(other.const_val<numeric>().is_integer, four.is_integer) << w.name;
            EXPECT_EQ(any::make<numeric>(four).to_string(), "4") << w.name;
        }
    // Booleans the same way.
    any flag = any::make<bool>(false), flag_alias = flag, other_flag = any::make<bool>(false);
    flag.val<bool>() = true;
    EXPECT_EQ(flag_alias.to_string(), "true");
    EXPECT_EQ(other_flag.to_string(), "false");
    EXPECT_EQ(any::make<bool>(false).to_string(), "false");
}

// Reads never unshare: a native const parameter, const_val and unsafe_cval.
TEST(SharedScalars, ReadsKeepTheSharedHolder) {
    any v = num(6);
    void* h = v.content->data;
    const any fn = qx::make_cni([](const numeric& n, bool b) { return numeric(n.as_integer() + b); }, false);
    qx::args_type args{v, any::make<bool>(true)};
    EXPECT_EQ(fn.const_val<qx::callable>().func(args).to_string(), "7");
    EXPECT_EQ(v.const_val<numeric>().value.i, 6);
    EXPECT_EQ(v.unsafe_cval<numeric>().value.i, 6);
    EXPECT_EQ(v.content->data, h);
}

// A store (a step or compound assignment) writes a private holder in place; a
// record holding a shared holder first takes a private one, written in place
// from then on, so a counter's steps find no shared holder. "=" takes the
// shared holder of the value where there is one.
TEST(SharedScalars, StoresWriteInPlaceAndAssignmentsShare) {
    any v = num(5000);
    void* mine = v.content->data;
    v.unsafe_store<numeric>(numeric(3));
    EXPECT_EQ(v.content->data, mine);  // written in place
    any s = num(3), s_alias = s;
    s.unsafe_store<numeric>(numeric(4));
    EXPECT_FALSE(shared(s));
    EXPECT_EQ(s_alias.to_string(), "4");
    void* own = s.content->data;
    s.unsafe_store<numeric>(numeric(4.0L));
    EXPECT_EQ(s.content->data, own);
    EXPECT_FALSE(s_alias.const_val<numeric>().is_integer);
    s.unsafe_store<numeric>(numeric(2000));
    EXPECT_EQ(s.content->data, own);
    s.unsafe_store<numeric>(numeric(5));
    EXPECT_EQ(s.content->data, own);
    EXPECT_EQ(s.to_string(), "5");
    EXPECT_EQ(s_alias.to_string(), "5");
    EXPECT_EQ(num(3).to_string(), "3");
    EXPECT_EQ(num(4).to_string(), "4");
    EXPECT_TRUE(any::make<numeric>(4.0L) == num(4));
    EXPECT_FALSE(any::make<numeric>(4.0L).const_val<numeric>().is_integer);
    // Booleans the same way.
    any b = any::make<bool>(false), b_alias = b;
    b.unsafe_store<bool>(true);
    EXPECT_NE(b.content->data, any::make<bool>(true).content->data);
    EXPECT_EQ(b_alias.to_string(), "true");
    EXPECT_EQ(any::make<bool>(false).to_string(), "false");

    struct row {
        any left, right;
        bool shares;
    };
    any private_two = num(2);
    private_two.val<numeric>() = numeric(2);
    const row rows[] = {
        {num(1), num(2), true},           // shared onto shared
        {num(1), private_two, true},      // a small value from a private holder
        {num(1), num(3000), false},       // a large value onto a shared holder
        {num(4000), num(2), true},        // the shared holder replaces a private one
        {num(4000), num(3000), false},    // written in place
    };
    for (const row& r : rows) {
        void* before = r.left.content->data;
        const bool left_private = !shared(r.left);
        const bool right_large = !shared(r.right) && r.right.const_val<numeric>().value.i >= 1024;
        r.left.unsafe_assign<numeric>(r.right);
        EXPECT_EQ(r.left.to_string(), r.right.to_string());
        EXPECT_EQ(shared(r.left), r.shares) << r.right.to_string();
        if (left_private && right_large) {
            EXPECT_EQ(r.left.content->data, before);
        }
    }
    EXPECT_EQ(num(1).to_string(), "1");
    EXPECT_EQ(num(2).to_string(), "2");
}

// Copies: a copy of a small value is the shared holder, private or not.
TEST(SharedScalars, CopiesShareSmallValues) {
    any priv = num(8);
    priv.val<numeric>() = numeric(8);  // now private
    ASSERT_FALSE(shared(priv));
    any c = qx::clone(priv);
    EXPECT_TRUE(shared(c));
    any big = num(8000);
    any cb = qx::clone(big);
    EXPECT_NE(cb.content->data, big.content->data);
    EXPECT_EQ(cb.to_string(), "8000");
    any t = any::make<bool>(true);
    EXPECT_EQ(qx::clone(t).content->data, t.content->data);
}

// Releasing the last record of a shared holder frees only the record.
TEST(SharedScalars, ReleasesLeaveSharedHoldersAlone) {
    const std::size_t free_numbers = holder_n::allocator.free_blocks();
    const std::size_t free_flags = holder_b::allocator.free_blocks();
    void* five = num(5).content->data;
    for (int i = 0; i < 100; ++i) {
        any a = num(5), b = any::make<bool>(i % 2 == 0);
        any c = qx::clone(a);
    }
    EXPECT_EQ(holder_n::allocator.free_blocks(), free_numbers);
    EXPECT_EQ(holder_b::allocator.free_blocks(), free_flags);
    EXPECT_EQ(static_cast<holder_n*>(five)->held.value.i, 5);
    EXPECT_TRUE(static_cast<holder_n*>(five)->marked());
}

// A private holder that carries the mark by chance (one made by a copy of the
// core that leaves the byte unset) takes the careful path: it is copied, freed
// once, and never taken for a shared one.
TEST(SharedScalars, APrivateHolderWithTheMarkIsStillPrivate) {
    auto marked_private = [](numeric v) {
        holder_n* h = holder_n::allocator.alloc(v);
        h->mark() = qx_impl::shared_mark_value;
        return any(any::new_record(h, 0));
    };
    {
        // Blocks on the free list first, so the count below sees only what was given back.
        std::vector<any> warm;
        for (int i = 0; i < 8; ++i) warm.push_back(num(5000 + i));
    }
    const std::size_t free_before = holder_n::allocator.free_blocks();
    {
        any a = marked_private(numeric(2500)), alias = a;
        a.val<numeric>() = numeric(2501);
        EXPECT_EQ(alias.to_string(), "2501");
    }
    {
        any a = marked_private(numeric(2500)), alias = a;
        a.unsafe_store<numeric>(numeric(7));
        EXPECT_EQ(alias.to_string(), "7");
    }
    {
        // As the right side of "=": the left takes its value, not the holder.
        any r = marked_private(numeric(2500)), l = num(1);
        l.unsafe_assign<numeric>(r);
        EXPECT_NE(l.content->data, r.content->data);
        EXPECT_EQ(l.to_string(), "2500");
    }
    EXPECT_EQ(holder_n::allocator.free_blocks(), free_before);
}

// A swap of two records' holders (the form "=" and swap() take) carries a
// shared holder to the other record: a write then unshares only that record.
TEST(SharedScalars, SwappedHoldersStayOneRecordEach) {
    struct row {
        const char* name;
        any (*make)();
    };
    const row rows[] = {
        {"shared", [] { return num(3); }},
        {"private small", [] {
             any v = num(3);
             v.val<numeric>() = numeric(3);
             return v;
         }},
        {"large", [] { return num(3000); }},
        {"boolean", [] { return any::make<bool>(true); }},
    };
    for (const row& l : rows)
        for (const row& r : rows) {
            any a = l.make(), a_alias = a, b = r.make(), b_alias = b;
            const std::string a_was = a.to_string(), b_was = b.to_string();
            a.swap(b, true);
            EXPECT_EQ(a_alias.to_string(), b_was) << l.name << " / " << r.name;
            EXPECT_EQ(b_alias.to_string(), a_was) << l.name << " / " << r.name;
            // Write each side through its alias; the other side and fresh values keep theirs.
            if (a.is<numeric>()) a_alias.val<numeric>() = numeric(77);
            else a_alias.val<bool>() = false;
            EXPECT_EQ(b.to_string(), a_was) << l.name << " / " << r.name;
            if (b.is<numeric>()) b_alias.val<numeric>() = numeric(88);
            else b_alias.val<bool>() = false;
            EXPECT_EQ(num(3).to_string(), "3");
            EXPECT_EQ(any::make<bool>(true).to_string(), "true");
        }
}

// A new element's record: a holder of its own, written in place by "=" of a
// named value and by a step; a shared value still replaces it.
TEST(SharedScalars, PrivateRecordsForNewElements) {
    any e = any::make_private<numeric>(0);
    EXPECT_FALSE(shared(e));
    EXPECT_EQ(e.to_string(), "0");
    void* own = e.content->data;
    e.unsafe_assign<numeric>(num(5000));
    EXPECT_EQ(e.content->data, own);
    e.unsafe_store<numeric>(numeric(6));
    EXPECT_EQ(e.content->data, own);
    EXPECT_EQ(e.to_string(), "6");
    e.unsafe_assign<numeric>(num(9));  // the shared holder of 9 replaces its own
    EXPECT_TRUE(shared(e));
    EXPECT_EQ(num(0).to_string(), "0");
    EXPECT_EQ(num(6).to_string(), "6");
}

// Shared holders are read from any thread: the worker threads of the waits make
// and drop records of them while the main thread does.
TEST(SharedScalars, ThreadsShareTheHolders) {
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 5000; ++i) {
                any a = any::make<numeric>(i % 1200), b = qx::clone(a), f = any::make<bool>(i & 1);
                if (a.const_val<numeric>().value.i != i % 1200 || !(a == b)) std::abort();
            }
        });
    for (int i = 0; i < 5000; ++i) {
        any a = num(i % 7);
        a.val<numeric>() = numeric(i);
    }
    for (std::thread& w : workers) w.join();
    for (int i = -128; i < 1024; ++i) EXPECT_EQ(num(i).const_val<numeric>().value.i, i);
    EXPECT_EQ(any::make<bool>(true).to_string(), "true");
}

}  // namespace

}  // namespace shared_scalars_test
