// Value helpers: the temporary mark, copies and what they share, swap, integer
// conversion, type names.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "quenscript/value.h"
#include "type_ext/path_info.h"

namespace value_helpers_test {

// Empty type whose only use is its long name. It stands outside the unnamed namespace so that the
// demangled text is just value_helpers_test::a_type_name_long_enough_to_need_more_room<N>, which
// Demangle rebuilds by hand.
template <int N>
struct a_type_name_long_enough_to_need_more_room {};

namespace {

// Used only inside decltype, never called. The pack is deduced from the sequence, so
// make_integer_sequence<int, 40> gives a tuple of forty distinct types, numbered 0 to 39.
template <int... I>
auto long_tuple(std::integer_sequence<int, I...>) {
    return std::tuple<value_helpers_test::a_type_name_long_enough_to_need_more_room<I>...>{};
}

using qx::numeric;
using qx_impl::any;

any num(long long v) { return any::make<numeric>(v); }
// The parameter type selects the floating form: flt(1) still makes a floating numeric from an
// integer literal, where num(1) makes an integer one.
any flt(long double v) { return any::make<numeric>(v); }
any str(const char* s) { return any::make<std::string>(s); }
// Reads value.i without looking at is_integer, so it suits integer numerics only. It goes through
// const_val because val refuses constants, and some tests read values of level 2.
long long num_of(const any& v) { return v.const_val<numeric>().value.i; }

// The elements of an initializer_list are const, so the handles are copied into the container, not
// moved. Each element therefore shares its record with the caller's handle, which lets the copy
// tests compare content pointers with the originals.
template <class C>
any seq(std::initializer_list<any> items) {
    return any::make<C>(items.begin(), items.end());
}

// Catches qv::error alone; an exception of another class passes through and fails the running
// test.
std::string code_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const qv::error& e) {
        return e.what();
    }
    return "";
}

TEST(ValueHelpers, MarkBelongsToTheRecord) {
    any v = num(1);
    // Unlike std::move, this leaves v filled: m is a second handle on the same record, hence the
    // count of 2, and the mark set through one handle is seen through the other.
    any m = qx::move(v);
    EXPECT_EQ(m.content, v.content);
    EXPECT_TRUE(v.content->is_rvalue);
    EXPECT_EQ(v.content->refcount, 2);
    // The mark is cleared through m and read through v, then set through l and read through v
    // again: three handles, one flag.
    any l = qx::lvalue(m);
    EXPECT_FALSE(v.content->is_rvalue);
    qx::rvalue(l);
    EXPECT_TRUE(v.content->is_rvalue);
    // A null handle has no record to carry a mark, so it must come back as null without being
    // dereferenced.
    EXPECT_EQ(qx::move(any()).content, nullptr);
}

TEST(ValueHelpers, TryMove) {
    any only = any::make_constant<numeric>(1);
    any::proxy* rec = only.content;
    // With a count of 1 nobody else can notice the change, so the record itself is reused: it
    // gains the mark and its level drops from 2 to 0.
    any moved = qx::try_move(only);  // held only by the caller: a plain temporary
    EXPECT_EQ(moved.content, rec);
    EXPECT_TRUE(rec->is_rvalue);
    EXPECT_EQ(rec->protect_level, 0);

    any shared = any::make_constant<numeric>(2);
    any other = shared;
    // Here the count is already 2, so neither mark nor level may change under the other holder.
    // The result is one more handle, which makes 3.
    any r = qx::try_move(shared);  // two handles: only shares
    EXPECT_FALSE(shared.content->is_rvalue);
    EXPECT_EQ(shared.content->protect_level, 2);
    EXPECT_EQ(shared.content->refcount, 3);
}

TEST(ValueHelpers, CopyOfFlatValues) {
    EXPECT_EQ(qx::copy(any()).content, nullptr);

    // A copy is plain and independent, whatever the level of its source.
    for (int level : {0, 1, 2}) {
        any src = num(5);
        // The level is written straight into the record, so one loop covers plain, protected and
        // constant sources.
        src.content->protect_level = static_cast<std::int16_t>(level);
        any c = qx::clone(src);
        EXPECT_NE(c.content, src.content);
        EXPECT_EQ(c.content->protect_level, 0);
        EXPECT_EQ(c.content->refcount, 1);
        EXPECT_FALSE(c.content->is_rvalue);
        // This write is a check too: val throws on level 2, so a clone that had inherited the
        // level of a constant source would fail here.
        c.val<numeric>() = numeric(6);
        EXPECT_EQ(num_of(src), 5);
        EXPECT_EQ(src.content->protect_level, level);
    }

    // A marked value is adopted: same record, mark cleared for every sharer.
    any v = num(1);
    // The order from here on matters, because adopting uses up the mark. The first copy of sharer
    // returns its record, the second copy of the same handle allocates a new one, and the clone
    // below adopts again only because qx::move has set the mark anew.
    any sharer = qx::move(v);
    any adopted = qx::copy(sharer);
    EXPECT_EQ(adopted.content, v.content);
    EXPECT_FALSE(v.content->is_rvalue);
    EXPECT_NE(qx::copy(sharer).content, v.content);  // now a real copy
    EXPECT_EQ(qx::clone(qx::move(v)).content, v.content);

    any in_place = num(3);
    any keep = in_place;
    // The handle is pointed at a fresh record while keep holds on to the old one, whose count
    // falls from 2 to 1.
    qx::copy_no_return(in_place);
    EXPECT_NE(in_place.content, keep.content);
    EXPECT_EQ(keep.content->refcount, 1);
}

TEST(ValueHelpers, CopyRefusesALevelAboveTwo) {
    any v = num(1);
    // protect and constant lead to levels 1 and 2, so a level of 3 has to be set by hand.
    v.content->protect_level = 3;
    any::proxy* rec = v.content;
    EXPECT_EQ(code_of([&] { qx::copy_no_return(v); }), "Rondo Error:E000L");
    EXPECT_EQ(v.content, rec);
    EXPECT_EQ(code_of([&] { qx::clone(v); }), "Rondo Error:E000L");
    // Still 1 after two refusals: neither failed call left a handle behind or released the
    // caller's.
    EXPECT_EQ(rec->refcount, 1);
}

// What a copy of each container shares with its source, and what it does not.
TEST(ValueHelpers, CopiesOfContainers) {
    // List of lists: copied at every depth.
    any inner = seq<qx::list_type>({num(1)});
    any outer = seq<qx::list_type>({inner, any()});
    any c = qx::clone(outer);
    const auto& cl = c.const_val<qx::list_type>();
    EXPECT_NE(cl.front().content, inner.content);
    EXPECT_EQ(cl.back().content, nullptr);  // a null element stays null
    // The list is reached through a const reference, yet its element can be changed: constness
    // covers the handle, not the record behind it. If the copy had stopped at the outer list, this
    // 9 would also appear in inner.
    cl.front().val<qx::list_type>().front().val<numeric>() = numeric(9);
    EXPECT_EQ(num_of(inner.const_val<qx::list_type>().front()), 1);
    EXPECT_EQ(c.to_string(), "list => {list => {9}, Null}");
    EXPECT_EQ(outer.to_string(), "list => {list => {1}, Null}");

    // Array of a constant: the copy's element is a plain value.
    any arr = seq<qx::array_type>({any::make_constant<numeric>(4)});
    any ac = qx::clone(arr);
    EXPECT_EQ(ac.const_val<qx::array_type>()[0].content->protect_level, 0);

    // A marked element is not copied: both share it, and its mark is gone.
    any marked = num(2);
    any list = seq<qx::list_type>({qx::move(marked)});
    // Cloning writes to its source here. The element in list, the one in lc and marked all end on
    // one record, and the mark cleared there is the one list's own element carried.
    any lc = qx::clone(list);
    EXPECT_EQ(lc.const_val<qx::list_type>().front().content, marked.content);
    EXPECT_FALSE(marked.content->is_rvalue);

    // Pair: both parts copied.
    any first = num(1), second = str("x");
    any pair = any::make<qx::pair_type>(first, second);
    any pc = qx::clone(pair);
    EXPECT_NE(pc.const_val<qx::pair_type>().first.content, first.content);
    EXPECT_NE(pc.const_val<qx::pair_type>().second.content, second.content);
}

TEST(ValueHelpers, CopiesOfHashContainers) {
    any key = str("k"), value = num(1);
    any map = any::make<qx::hash_map_type>();
    map.val<qx::hash_map_type>().emplace(key, value);
    any mc = qx::clone(map);
    auto& copy = mc.val<qx::hash_map_type>();
    // Fatal on failure, because the lines below dereference begin(), which an empty map does not
    // allow.
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.begin()->first.content, key.content);  // keys stay shared
    EXPECT_NE(copy.begin()->second.content, value.content);
    // The value in the copy has its own record, so writing 2 there leaves the source's 1 alone.
    copy.begin()->second.val<numeric>() = numeric(2);
    EXPECT_EQ(num_of(value), 1);

    // A hash set copy shares its elements: a change through another handle shows in both.
    any elem = str("e");
    any set = any::make<qx::hash_set_type>();
    set.val<qx::hash_set_type>().insert(elem);
    any sc = qx::clone(set);
    EXPECT_NE(sc.content, set.content);
    EXPECT_EQ(sc.const_val<qx::hash_set_type>().begin()->content, elem.content);
    // Changing an element in place does not move it to the bucket of its new text, so the checks
    // after this only print the sets and look nothing up.
    elem.val<std::string>() = "f";
    EXPECT_EQ(sc.to_string(), "qx::hash_set => {f}");
    EXPECT_EQ(set.to_string(), "qx::hash_set => {f}");
}

TEST(ValueHelpers, CopiesOfReferences) {
    any target = num(5);
    any p = any::make<qx::pointer>(target);
    any pc = qx::clone(p);
    EXPECT_NE(pc.content, p.content);
    // Only the pointer object is duplicated. Both pointers still lead to the record of target, so
    // a write through either is seen by both.
    EXPECT_EQ(pc.const_val<qx::pointer>().target.content, target.content);

    auto buf = std::make_shared<std::stringstream>();
    // The held value is a shared_ptr, and copying one shares the stream. Text written through the
    // clone therefore shows in the source.
    any s = any::make<std::shared_ptr<std::stringstream>>(buf);
    any scopy = qx::clone(s);
    *scopy.const_val<std::shared_ptr<std::stringstream>>() << "seen by both";
    EXPECT_EQ(s.to_string(), "seen by both");

    any method = any::make<qx::object_method>(qx::object_method{target, num(0), true});
    any mcopy = qx::clone(method);
    EXPECT_EQ(mcopy.const_val<qx::object_method>().object.content, target.content);
    EXPECT_TRUE(mcopy.const_val<qx::object_method>().foldable);
}

TEST(ValueHelpers, Swap) {
    struct row {
        bool a_marked;
        int a_level;
        bool b_marked;
        int b_level;
        const char* code;
    };
    // The sides are not treated alike: a mark refuses the swap on the first side only, while a
    // level above 0 refuses it on either.
    const row rows[] = {
        {false, 0, false, 0, ""},
        {false, 0, true, 0, ""},
        {true, 0, false, 0, "Rondo Error:E000J"},
        {false, 1, false, 0, "Rondo Error:E000J"},
        {false, 0, false, 2, "Rondo Error:E000J"},
    };
    for (const row& r : rows) {
        // The sharers show what was exchanged. After a successful swap a_sharer reads 2 although
        // it was never passed in, so the values moved between the records; exchanged handles would
        // have left it at 1.
        any a = num(1), b = num(2), a_sharer = a, b_sharer = b;
        a.content->is_rvalue = r.a_marked;
        a.content->protect_level = static_cast<std::int16_t>(r.a_level);
        b.content->is_rvalue = r.b_marked;
        b.content->protect_level = static_cast<std::int16_t>(r.b_level);
        bool ok = *r.code == 0;
        EXPECT_EQ(code_of([&] { qx::swap(a, b); }), r.code);
        EXPECT_EQ(num_of(a_sharer), ok ? 2 : 1);
        EXPECT_EQ(num_of(b_sharer), ok ? 1 : 2);
    }
    // With a null side only the handles change places, without any check.
    any c = any::make_constant<numeric>(3), n;
    any::proxy* rc = c.content;
    // The constant of level 2 would be refused if both sides had records. With a null side it
    // simply changes hands, keeping its record.
    qx::swap(n, c);
    EXPECT_EQ(n.content, rc);
    EXPECT_EQ(c.content, nullptr);
}

TEST(ValueHelpers, ToInteger) {
    constexpr long double inf = std::numeric_limits<long double>::infinity();
    struct row {
        any v;
        long long out;
    };
    // Fractions are cut toward zero, so -2.7 gives -2 and not -3. Floating values out of range
    // stop at the nearest 64-bit limit and NaN gives 0. An unsigned value keeps its bits, so
    // UINT64_MAX reads as -1. Text is decimal even with leading zeros: "0042" is 42, not octal 34.
    const row rows[] = {
        {any(), 0},
        {num(4294967301), 4294967301},  // all 64 bits, not the low 32
        {num(3000000000), 3000000000},
        {num(INT64_MIN), INT64_MIN},
        {flt(-2.7L), -2},
        {flt(-2.9L), -2},
        {flt(1e30L), INT64_MAX},
        {flt(-inf), INT64_MIN},
        {flt(std::nanl("")), 0},
        {any::make<char>('\xFF'), -1},
        {any::make<char>('A'), 65},
        {any::make<bool>(true), 1},
        {any::make<bool>(false), 0},
        {any::make<int>(-7), -7},
        {any::make<unsigned long long>(UINT64_MAX), -1},
        {any::make<std::ios_base::seekdir>(std::ios_base::end), std::ios_base::end},
        {any::make<std::ios_base::openmode>(std::ios_base::in | std::ios_base::binary),
         std::ios_base::in | std::ios_base::binary},
        {str("0042"), 42},
        {str("3000000000"), 3000000000},
        {str("9223372036854775807"), INT64_MAX},
        {any::make_constant<numeric>(12), 12},
    };
    for (const row& r : rows) {
        numeric n = qx::to_integer(r.v);
        EXPECT_TRUE(n.is_integer);
        EXPECT_EQ(n.value.i, r.out) << r.v.to_string();
    }
}

TEST(ValueHelpers, ToIntegerRefusals) {
    struct row {
        any v;
        const char* error;  // class and text
    };
    // Refusals come in three kinds. Text with a sign, a dot or a space fails the format check.
    // Digits alone pass it but can still fail in the conversion: 9223372036854775808 is one above
    // INT64_MAX. Types without an integer reading end in E000M.
    const row rows[] = {
        {str("-5"), "runtime_error Runtime Error: Wrong literal format."},
        {str("+5"), "runtime_error Runtime Error: Wrong literal format."},
        {str("5.0"), "runtime_error Runtime Error: Wrong literal format."},
        {str(" 5"), "runtime_error Runtime Error: Wrong literal format."},
        {str(""), "forward_exception stol"},
        {str("9223372036854775808"), "forward_exception stol"},
        {str("99999999999999999999"), "forward_exception stol"},
        {seq<qx::list_type>({}), "qv::error Rondo Error:E000M"},
        {any::make<qx::pointer>(), "qv::error Rondo Error:E000M"},
        {any::make<qx::range_type>(), "qv::error Rondo Error:E000M"},
    };
    for (const row& r : rows) {
        // Stays "none" when nothing is thrown, so a conversion that wrongly succeeds fails the
        // comparison. The handlers put the class name before the text, so the right message from
        // the wrong class fails as well.
        std::string got = "none";
        try {
            qx::to_integer(r.v);
        } catch (const qx::runtime_error& e) {
            got = std::string("runtime_error ") + e.what();
        } catch (const qx::forward_exception& e) {
            got = std::string("forward_exception ") + e.what();
        } catch (const qv::error& e) {
            got = std::string("qv::error ") + e.what();
        }
        EXPECT_EQ(got, r.error) << r.v.to_string();
    }
}

TEST(ValueHelpers, TypeNames) {
    struct row {
        any v;
        const char* name;
    };
    // The name follows the held type alone: integer and floating numerics share one, and
    // default-constructed or empty shared_ptr values need no content to be named. The last two
    // rows have no qx name and give the plain C++ one.
    const row rows[] = {
        {any(), "void"},
        {num(1), "qx::numeric"},
        {flt(1), "qx::numeric"},
        {str(""), "qx::string"},
        {any::make<char>('c'), "qx::char"},
        {any::make<bool>(true), "qx::boolean"},
        {any::make<qx::pointer>(), "qx::pointer"},
        {any::make<qx::range_type>(), "qx::range"},
        {any::make<qx::array_type>(), "qx::array"},
        {any::make<qx::list_type>(), "qx::list"},
        {any::make<qx::hash_map_type>(), "qx::hash_map"},
        {any::make<qx::hash_set_type>(), "qx::hash_set"},
        {any::make<qx::pair_type>(), "qx::pair"},
        {any::make<qx::array_iterator>(), "qx::array::iterator"},
        {any::make<qx::list_iterator>(), "qx::list::iterator"},
        {any::make<qx::callable>(), "qx::function"},
        {any::make<qx::object_method>(), "qx::object_method"},
        {any::make<std::shared_ptr<qx::name_space>>(), "qx::namespace"},
        {any::make<qx::lang_error>(), "qx::exception"},
        {any::make<qx::constant_values>(qx::constant_values::global), "qx::constant_values"},
        {any::make<std::tm>(), "qx::time_type"},
        {any::make<qx_impl::path_qx_ext::path_info>(), "qx::system::path_info"},
        {any::make<std::shared_ptr<std::stringstream>>(), "qx::char_buff"},
        {any::make<std::shared_ptr<std::istream>>(), "qx::istream"},
        {any::make<std::shared_ptr<std::ostream>>(), "qx::ostream"},
        {any::make<std::ios_base::seekdir>(std::ios_base::beg), "qx::iostream::seekdir"},
        {any::make<std::ios_base::openmode>(std::ios_base::in), "qx::iostream::openmode"},
        {any::make<int>(1), "int"},
        {any::make<unsigned long long>(1), "unsigned long long"},
    };
    for (const row& r : rows) EXPECT_EQ(qx::type(r.v), r.name);
}

TEST(ValueHelpers, Demangle) {
    // Text that is not a mangled name comes back unchanged, so a name that is already readable can
    // be passed in.
    EXPECT_EQ(qx_impl::cxx_demangle("qx::numeric"), "qx::numeric");
    EXPECT_EQ(qx_impl::cxx_demangle("i"), "int");
    EXPECT_EQ(qx_impl::cxx_demangle("v"), "void");
    EXPECT_EQ(qx_impl::cxx_demangle("N2qx7pointerE"), "qx::pointer");
    EXPECT_EQ(qx_impl::cxx_demangle(""), "");
    // A name longer than a 1 KiB buffer comes back whole.
    using long_type = decltype(long_tuple(std::make_integer_sequence<int, 40>{}));
    std::string want = "std::tuple<";
    for (int i = 0; i < 40; ++i)
        want += (i ? ", " : "") + std::string("value_helpers_test::a_type_name_long_enough_to_need_more_room<") +
                std::to_string(i) + ">";
    // The last template argument itself ends in ">", and the demangler puts a space between two
    // closing brackets.
    want += " >";  // the demangler's own spacing
    // Guards the premise of the test: the forty entries come to over 2600 characters, and if
    // shorter names brought that under 1 KiB, the comparison below would no longer prove anything
    // about long names.
    ASSERT_GT(want.size(), 1024u);
    EXPECT_EQ(qx_impl::cxx_demangle(typeid(long_type).name()), want);
}

TEST(ValueHelpers, StreamAndText) {
    std::ostringstream os;
    // A null value streams as the word Null rather than as nothing, and a string comes out without
    // quotes.
    os << num(1) << ' ' << any() << ' ' << str("s");
    EXPECT_EQ(os.str(), "1 Null s");
    EXPECT_EQ(qx::to_string(flt(0.5L)), "0.5");
    EXPECT_EQ(qx::to_string(any()), "Null");
}

}  // namespace

}  // namespace value_helpers_test
