// The value handle and its shared record: creation levels, sharing and release,
// typed access, protection and swapping, with every refusal leaving both sides
// as they were.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "quenscript/value.h"

namespace value_handle_test {

// A payload that counts its destructions.
struct counted {
    static inline int destroyed = 0;
    int id = 0;
    explicit counted(int i) : id(i) {}
    counted(const counted&) = default;
    ~counted() { ++destroyed; }
};

namespace {

using qx::numeric;
using qx_impl::any;
using value_handle_test::counted;

any num(long long v) { return any::make<numeric>(v); }
long long num_of(const any& v) { return v.const_val<numeric>().value.i; }

// Runs f and answers the text of the qv::error it throws, or "" when none.
std::string code_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const qv::error& e) {
        return e.what();
    }
    return "";
}

TEST(ValueHandle, IsOnePointerOnA16ByteRecord) {
    static_assert(sizeof(any) == sizeof(void*));
    static_assert(sizeof(any::proxy) == 16);
    static_assert(offsetof(any::proxy, is_rvalue) == 0);
    static_assert(offsetof(any::proxy, protect_level) == 2);
    static_assert(offsetof(any::proxy, refcount) == 4);
    static_assert(offsetof(any::proxy, data) == 8);
}

TEST(ValueHandle, NullValue) {
    any n;
    EXPECT_FALSE(n.has_value());
    EXPECT_EQ(n.type(), typeid(void));
    EXPECT_EQ(qx::type(n), "void");
    EXPECT_EQ(n.to_string(), "Null");
    EXPECT_EQ(n.hash(), 0u);
    any c = n;
    EXPECT_EQ(c.content, nullptr);
    c.recycle();
    EXPECT_EQ(c.content, nullptr);
    EXPECT_TRUE(n == c);
    any one = num(1);
    EXPECT_FALSE(n == one);
    EXPECT_FALSE(one == n);
}

TEST(ValueHandle, CreationLevels) {
    struct row {
        any v;
        int level;
    };
    const row rows[] = {
        {any::make<numeric>(1), 0},
        {any(std::string("s")), 0},
        {any::make_protect<numeric>(1), 1},
        {any::make_constant<std::string>("s"), 2},
    };
    for (const row& r : rows) {
        ASSERT_NE(r.v.content, nullptr);
        EXPECT_FALSE(r.v.content->is_rvalue);
        EXPECT_EQ(r.v.content->protect_level, r.level);
        EXPECT_EQ(r.v.content->refcount, 1);
        EXPECT_NE(r.v.content->data, nullptr);
    }
    EXPECT_EQ(any::make<std::string>(3, 'x').const_val<std::string>(), "xxx");
}

TEST(ValueHandle, SharingCountsAndReleasesOnce) {
    counted::destroyed = 0;
    {
        any a = any::make<counted>(7);
        any::proxy* rec = a.content;
        any b = a;
        any c;
        c = b;
        EXPECT_EQ(rec->refcount, 3);
        c = a;  // the same record: nothing happens
        EXPECT_EQ(rec->refcount, 3);
        any d = std::move(c);  // moves the pointer, not the count
        EXPECT_EQ(c.content, nullptr);
        EXPECT_EQ(rec->refcount, 3);
        any& same = d;  // self-move through another name
        d = std::move(same);
        EXPECT_EQ(rec->refcount, 3);
        b.recycle();
        d = any();
        EXPECT_EQ(rec->refcount, 1);
        EXPECT_EQ(counted::destroyed, 0);
        EXPECT_EQ(a.const_val<counted>().id, 7);
    }
    EXPECT_EQ(counted::destroyed, 1);

    // Assigning over the last handle destroys the old value at once.
    any a = any::make<counted>(1);
    a = any::make<counted>(2);
    EXPECT_EQ(counted::destroyed, 2);
    EXPECT_EQ(a.const_val<counted>().id, 2);
}

// The flag, the level and the count share a word: each steps and reads back
// on its own at the edges of a byte, of 16 bits and of the count's range, and
// the record dies once, when the count it was stepped through comes to 0.
TEST(ValueHandle, RecordFieldsStayApartAtTheirLimits) {
    struct row {
        std::int32_t count;  // the count the record is set to before stepping
        std::int16_t level;
        bool flag;
    };
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int16_t top_level = std::numeric_limits<std::int16_t>::max();
    const row rows[] = {
        {1, 0, false},       {1, top_level, true},  {0x7E, 1, true},        {0xFE, 2, false},
        {0xFE, 3, true},     {0x7FFE, 0, true},     {0xFFFE, 1, false},     {0xFFFE, top_level, true},
        {0xFFFFFE, 2, true}, {top - 3, 0, false},   {top - 3, top_level, true},
    };
    constexpr int steps = 3;
    for (const row& r : rows) {
        counted::destroyed = 0;
        {
            any v = any::make<counted>(r.count);
            any::proxy* rec = v.content;
            any::baseHolder* data = rec->data;
            rec->refcount = r.count;
            rec->protect_level = r.level;
            rec->is_rvalue = r.flag;
            std::vector<any> copies;
            for (int k = 1; k <= steps; ++k) {
                copies.push_back(v);
                ASSERT_EQ(rec->refcount, r.count + k) << r.count;
                EXPECT_EQ(rec->protect_level, r.level) << r.count;
                EXPECT_EQ(rec->is_rvalue, r.flag) << r.count;
                EXPECT_EQ(rec->data, data) << r.count;
            }
            while (!copies.empty()) {
                copies.pop_back();
                EXPECT_EQ(rec->protect_level, r.level) << r.count;
                EXPECT_EQ(rec->is_rvalue, r.flag) << r.count;
            }
            EXPECT_EQ(rec->refcount, r.count) << r.count;
            EXPECT_EQ(v.const_val<counted>().id, r.count);
            // Flag and level flipped leave the count as it was.
            rec->is_rvalue = !r.flag;
            rec->protect_level = static_cast<std::int16_t>(r.level ^ 1);
            EXPECT_EQ(rec->refcount, r.count) << r.count;
            rec->refcount = 1;  // this handle's alone again
        }
        EXPECT_EQ(counted::destroyed, 1) << r.count;
    }
}

TEST(ValueHandle, AssigningAValueItsOwnElementKeepsTheElement) {
    // The old value is released only after the new one is shared.
    any list = any::make<qx::list_type>();
    list.val<qx::list_type>().push_back(num(5));
    any& slot = list;
    slot = list.const_val<qx::list_type>().front();
    EXPECT_EQ(num_of(slot), 5);
}

TEST(ValueHandle, TypedAccessRefusals) {
    struct row {
        const char* name;
        std::function<void()> access;
        const char* code;  // "" for success
    };
    any plain = num(1), prot = any::make_protect<numeric>(2), cons = any::make_constant<numeric>(3);
    any s = any::make_constant<std::string>("s"), null;
    const row rows[] = {
        {"val on plain", [&] { plain.val<numeric>(); }, ""},
        {"val on protected", [&] { prot.val<numeric>(); }, ""},
        {"val on constant", [&] { cons.val<numeric>(); }, "Rondo Error:E000K"},
        {"const_val on constant", [&] { cons.const_val<numeric>(); }, ""},
        {"type before level", [&] { s.val<numeric>(); }, "Rondo Error:E0006"},
        {"no conversion", [&] { plain.val<long double>(); }, "Rondo Error:E0006"},
        {"no conversion (const)", [&] { plain.const_val<std::int64_t>(); }, "Rondo Error:E0006"},
        {"val on null", [&] { null.val<numeric>(); }, "Rondo Error:E0006"},
        {"const_val on null", [&] { null.const_val<std::string>(); }, "Rondo Error:E0006"},
        {"void on null", [&] { null.val<void>(); }, "Rondo Error:E0005"},
        {"void (const) on null", [&] { null.const_val<void>(); }, "Rondo Error:E0005"},
        {"void on a value", [&] { plain.val<void>(); }, "Rondo Error:E0006"},
    };
    for (const row& r : rows) EXPECT_EQ(code_of(r.access), r.code) << r.name;

    prot.val<numeric>() = numeric(20);  // a protected value is modifiable
    EXPECT_EQ(num_of(prot), 20);
    EXPECT_EQ(num_of(cons), 3);
    EXPECT_TRUE(plain.is<numeric>());
    EXPECT_FALSE(plain.is<std::string>());
    EXPECT_TRUE(null.is<void>());
    EXPECT_FALSE(plain.is<void>());
}

TEST(ValueHandle, ProtectAndConstant) {
    struct row {
        bool use_protect;
        int level;
        bool marked;
        const char* code;
        int level_after;
        bool marked_after;
    };
    const row rows[] = {
        {true, 0, true, "", 1, false},  // protect clears the mark
        {true, 1, false, "", 1, false},
        {true, 2, true, "Rondo Error:E000G", 2, true},
        {true, 3, false, "Rondo Error:E000G", 3, false},
        {false, 0, true, "", 2, true},  // constant keeps the mark
        {false, 1, false, "", 2, false},
        {false, 2, false, "", 2, false},
        {false, 3, true, "Rondo Error:E000G", 3, true},
    };
    for (const row& r : rows) {
        any v = num(1);
        any other = v;
        v.content->protect_level = static_cast<std::int16_t>(r.level);
        v.content->is_rvalue = r.marked;
        EXPECT_EQ(code_of([&] { r.use_protect ? v.protect() : v.constant(); }), r.code);
        // Level and mark belong to the record: every sharer sees them.
        EXPECT_EQ(other.content->protect_level, r.level_after);
        EXPECT_EQ(other.content->is_rvalue, r.marked_after);
    }
}

TEST(ValueHandle, RawSwap) {
    struct row {
        bool a_marked;
        int a_level;
        bool b_marked;
        int b_level;
        const char* code;
    };
    const row rows[] = {
        {false, 0, false, 0, ""},
        {false, 0, true, 0, ""},  // the other side's mark is not tested
        {true, 0, false, 0, "Rondo Error:E000J"},
        {false, 1, false, 0, "Rondo Error:E000J"},
        {false, 0, false, 1, "Rondo Error:E000J"},
        {false, 2, false, 0, "Rondo Error:E000J"},
        {false, 0, false, 2, "Rondo Error:E000J"},
        {true, 2, true, 2, "Rondo Error:E000J"},
    };
    for (const row& r : rows) {
        any a = num(1), b = num(2);
        any a_sharer = a, b_sharer = b;
        a.content->is_rvalue = r.a_marked;
        a.content->protect_level = static_cast<std::int16_t>(r.a_level);
        b.content->is_rvalue = r.b_marked;
        b.content->protect_level = static_cast<std::int16_t>(r.b_level);
        any::proxy *ra = a.content, *rb = b.content;
        bool ok = *r.code == 0;

        EXPECT_EQ(code_of([&] { a.swap(b, true); }), r.code);
        // The records stay; their holders move, or nothing changes at all.
        EXPECT_EQ(a.content, ra);
        EXPECT_EQ(b.content, rb);
        EXPECT_EQ(num_of(a_sharer), ok ? 2 : 1);
        EXPECT_EQ(num_of(b_sharer), ok ? 1 : 2);
        EXPECT_EQ(ra->is_rvalue, r.a_marked);
        EXPECT_EQ(ra->protect_level, r.a_level);
        EXPECT_EQ(rb->is_rvalue, r.b_marked);
        EXPECT_EQ(rb->protect_level, r.b_level);
        EXPECT_EQ(ra->refcount, 2);
        EXPECT_EQ(rb->refcount, 2);
    }
}

TEST(ValueHandle, HandleSwapChecksNothing) {
    // A null side, or the plain form, exchanges the handles whatever the levels.
    any c = any::make_constant<numeric>(9), n;
    any::proxy* rc = c.content;
    c.swap(n, true);
    EXPECT_EQ(c.content, nullptr);
    EXPECT_EQ(n.content, rc);
    n.swap(c, true);
    EXPECT_EQ(c.content, rc);

    any m = num(1);
    m.content->is_rvalue = true;
    any::proxy* rm = m.content;
    m.swap(c, false);
    EXPECT_EQ(m.content, rc);
    EXPECT_EQ(c.content, rm);
    EXPECT_EQ(rc->refcount, 1);
    EXPECT_EQ(rm->refcount, 1);
}

}  // namespace

}  // namespace value_handle_test
