// Text forms of the built-in value types, and values whose text, copy or
// comparison would never end.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "quenscript/process.h"
#include "quenscript/value.h"
#include "support/small_stack.h"
#include "type_ext/path_info.h"

namespace value_text_test {

namespace {

using qx::numeric;
using qx_impl::any;

// Gives numeric an integer, where flt below gives it a long double, so a test picks the kind of
// number by the helper it calls. The kind shows in the text: the precision setting shortens the
// long double but not the integer.
any num(long long v) { return any::make<numeric>(v); }
any flt(long double v) { return any::make<numeric>(v); }
any str(const char* s) { return any::make<std::string>(s); }
// The target comes in by value and is moved into the pointer, so the pointer takes over that
// handle instead of adding another one.
any ptr(any target) { return any::make<qx::pointer>(qx::pointer{std::move(target)}); }
// Each argument converts to numeric separately, so one range can mix kinds: range(1, 7.5L, 2) has
// an integer start and step with a fractional stop. The stop itself is never an element.
any range(numeric start, numeric stop, numeric step) {
    return any::make<qx::range_type>(qx::range_type{start, stop, step});
}

// C can't be deduced from the arguments, so each call names it. The items go to C's iterator-pair
// constructor; an empty list gives two equal iterators and so an empty container.
template <class C>
any seq(std::initializer_list<any> items) {
    return any::make<C>(items.begin(), items.end());
}

// Turns the outcome into a string, so a call that throws nothing shows up as a plain mismatch
// against the expected message. The text is copied out before the exception object goes away.
// Anything not derived from std::exception passes through to the caller.
std::string error_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(ValueText, Scalars) {
    struct row {
        any v;
        const char* text;
    };
    // The two stream rows expect the numbers libstdc++ gives these enums: end is 2, and in | out
    // is 8 | 16 = 24. UINT64_MAX is there because it doesn't fit a signed 64-bit integer, and 2/3
    // shows rounding to eight significant digits.
    const row rows[] = {
        {any(), "Null"},
        {num(-42), "-42"},
        {flt(2.0L / 3), "0.66666667"},
        {str("raw \"bytes\""), "raw \"bytes\""},
        {any::make<char>('c'), "c"},
        {any::make<bool>(true), "true"},
        {any::make<bool>(false), "false"},
        {any::make<int>(-7), "-7"},
        {any::make<unsigned long long>(UINT64_MAX), "18446744073709551615"},
        {any::make<std::ios_base::seekdir>(std::ios_base::end), "2"},
        {any::make<std::ios_base::openmode>(std::ios_base::in | std::ios_base::out), "24"},
        {any::make<qx::lang_error>("m"), "[qx::exception]"},
    };
    for (const row& r : rows) EXPECT_EQ(r.v.to_string(), r.text);
}

TEST(ValueText, Containers) {
    any map1 = any::make<qx::hash_map_type>();
    map1.val<qx::hash_map_type>().emplace(num(1), str("x"));
    any map_null = any::make<qx::hash_map_type>();
    // Null must work as a key as well as a value, so hashing has to accept an empty any.
    map_null.val<qx::hash_map_type>().emplace(any(), any());
    any set1 = any::make<qx::hash_set_type>();
    set1.val<qx::hash_set_type>().insert(flt(0.5L));

    struct row {
        any v;
        const char* text;
    };
    // An array prints bare braces while the other containers put their name in front, and they
    // keep it when nested. Pairs add no brackets, so a pair whose second is a pair reads as one
    // chain, 1 : 2 : 3.
    const row rows[] = {
        {seq<qx::array_type>({}), "{}"},
        {seq<qx::list_type>({}), "list => {}"},
        {any::make<qx::hash_map_type>(), "qx::hash_map => {}"},
        {any::make<qx::hash_set_type>(), "qx::hash_set => {}"},
        {seq<qx::array_type>({str("a"), num(1), any()}), "{a, 1, Null}"},
        {seq<qx::list_type>({num(1), flt(2.5L)}), "list => {1, 2.5}"},
        {seq<qx::array_type>({seq<qx::list_type>({num(1)}), seq<qx::array_type>({})}), "{list => {1}, {}}"},
        {any::make<qx::pair_type>(num(1), str("x")), "1 : x"},
        {any::make<qx::pair_type>(), "Null : Null"},
        {any::make<qx::pair_type>(num(1), any::make<qx::pair_type>(num(2), num(3))), "1 : 2 : 3"},
        {map1, "qx::hash_map => {1 : x}"},
        {map_null, "qx::hash_map => {Null : Null}"},
        {set1, "qx::hash_set => {0.5}"},
    };
    for (const row& r : rows) EXPECT_EQ(r.v.to_string(), r.text);

    // Several entries: each once, in the table's own order, ", " between.
    any big = any::make<qx::hash_set_type>();
    for (int i = 0; i < 3; ++i) big.val<qx::hash_set_type>().insert(num(i));
    std::string t = big.to_string();
    // The hash order isn't fixed, so the whole text can't be compared. Any order of three
    // one-digit numbers has the same length, though; with each digit also found, there is no room
    // for a duplicate or a missing separator.
    EXPECT_EQ(t.size(), std::string("qx::hash_set => {0, 1, 2}").size());
    for (const char* part : {"0", "1", "2"}) EXPECT_NE(t.find(part), std::string::npos);
}

TEST(ValueText, NumbersInsideFollowThePrecision) {
    // The precision belongs to the process that later tests share, so the old value is put back
    // before the result is checked. At 3 significant digits 3.14159 becomes 3.14, while the
    // integer 31415 keeps all five.
    std::int32_t saved = qx::current_process->output_precision;
    qx::current_process->output_precision = 3;
    std::string t = seq<qx::array_type>({flt(3.14159L), num(31415)}).to_string();
    qx::current_process->output_precision = saved;
    EXPECT_EQ(t, "{3.14, 31415}");
}

TEST(ValueText, Pointers) {
    // A pointer without a target prints lowercase "null", unlike an empty any, which prints
    // "Null". With a target, each level adds one "qx::pointer => " before the target's own text.
    EXPECT_EQ(any::make<qx::pointer>().to_string(), "null");
    EXPECT_EQ(qx::make_null_pointer().to_string(), "null");
    EXPECT_EQ(ptr(num(5)).to_string(), "qx::pointer => 5");
    EXPECT_EQ(ptr(ptr(num(5))).to_string(), "qx::pointer => qx::pointer => 5");
    EXPECT_EQ(ptr(any::make<qx::pointer>()).to_string(), "qx::pointer => null");
    EXPECT_EQ(ptr(seq<qx::array_type>({})).to_string(), "qx::pointer => {}");
}

TEST(ValueText, Ranges) {
    struct row {
        any r;
        const char* text;
    };
    // Elements run while they are below stop, so a start at or past stop gives an empty range
    // whatever the step, even 0 or -1. The last row ends one below INT64_MAX, the highest element
    // an integer range can show.
    const row rows[] = {
        {range(0, 3, 1), "qx::range => {0, 1, 2}"},
        {range(0, 0, 1), "qx::range => {}"},
        {range(5, 1, 1), "qx::range => {}"},
        {range(5, 1, -1), "qx::range => {}"},  // no element lies below stop
        {range(5, 1, 0), "qx::range => {}"},
        {range(1, 7, 2), "qx::range => {1, 3, 5}"},
        {range(1, 7.5L, 2), "qx::range => {1, 3, 5, 7}"},
        {range(0, 1, 0.25L), "qx::range => {0, 0.25, 0.5, 0.75}"},
        {range(0.5L, 2, 1), "qx::range => {0.5, 1.5}"},
        {range(-2, 1, 1), "qx::range => {-2, -1, 0}"},
        {range(INT64_MAX - 2, INT64_MAX, 1), "qx::range => {9223372036854775805, 9223372036854775806}"},
    };
    for (const row& r : rows) EXPECT_EQ(r.r.to_string(), r.text);
}

TEST(ValueText, RangesThatNeverReachTheirStop) {
    // Each start here lies below its stop, so the range isn't empty, yet no number of steps gets
    // there. With x86's 64-bit mantissa, a step of 1e-30 from 0 stops moving the element near
    // 2e-11. Infinity plus 1 stays infinity, and NaN never compares as below or past anything.
    const any rows[] = {
        range(0, 5, 0),
        range(0, 5, -1),
        range(0, 5, -0.5L),
        range(5.0L, 6, 1e-30L),  // too small to move the element
        range(0, 5, 1e-30L),     // moves it at first, but stalls long before 5
        range(0, std::numeric_limits<long double>::infinity(), 1),
        range(-std::numeric_limits<long double>::infinity(), 0, 1),
        range(0, 5, std::numeric_limits<long double>::quiet_NaN()),
    };
    for (const any& r : rows) {
        try {
            r.to_string();
            ADD_FAILURE() << "printed a range without end";
        } catch (const qx::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Runtime Error: Range step never reaches its stop.");
        }
    }
}

// A long finite range prints whole; only a text beyond the machine's memory is refused.
TEST(ValueText, LongRangesPrintWhole) {
    // n is 2^24 + 1 = 16777217 elements. They run from 0 to 3 * (n - 1) = 50331648, and n elements
    // have n - 1 commas between them.
    const std::int64_t n = (std::int64_t(1) << 24) + 1;
    const std::string t = range(0, 3 * n, 3).to_string();
    EXPECT_EQ(t.substr(0, 20), "qx::range => {0, 3, ");
    EXPECT_EQ(t.substr(t.size() - 11), ", 50331648}");
    EXPECT_EQ(std::count(t.begin(), t.end(), ','), n - 1);
    // An integer step that would wrap past the largest integer has passed stop.
    EXPECT_EQ(range(INT64_MAX - 5, INT64_MAX, 4).to_string(),
              "qx::range => {9223372036854775802, 9223372036854775806}");

    // All three are finite and do reach their stop, so they must fail with the size message and
    // not the one for endless ranges. The shortest has about 10^13 elements, which at three or
    // more characters each is tens of terabytes.
    for (const any& r : {range(INT64_MIN, INT64_MAX, 1), range(0.0L, 1e15L, 1), range(0, 1, 1e-13L)}) {
        try {
            r.to_string();
            ADD_FAILURE() << "printed a range longer than memory";
        } catch (const qx::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Runtime Error: Range has too many elements to show.");
        }
    }
}

TEST(ValueText, TemplateDefaults) {
    struct row {
        any v;
        const char* text;
    };
    // These texts depend on the type alone. Several rows hold a default-made, and so null,
    // shared_ptr, so producing the text must not look inside the value.
    const row rows[] = {
        {any::make<qx::array_iterator>(), "[qx::array::iterator]"},
        {any::make<qx::list_iterator>(), "[qx::list::iterator]"},
        {any::make<qx::callable>(), "[qx::function]"},
        {any::make<qx::object_method>(), "[qx::object_method]"},
        {any::make<std::shared_ptr<qx::name_space>>(), "[qx::namespace]"},
        {any::make<std::shared_ptr<qx::context_type>>(), "[qx::context]"},
        {any::make<std::shared_ptr<qx::fiber_type>>(), "[qx::fiber]"},
        {any::make<qx::constant_values>(qx::constant_values::local), "[qx::constant_values]"},
        {any::make<qx_impl::path_qx_ext::path_info>(), "[qx::system::path_info]"},
        {any::make<std::shared_ptr<std::istream>>(), "[qx::istream]"},
        {any::make<std::shared_ptr<std::ostream>>(), "[qx::ostream]"},
    };
    for (const row& r : rows) EXPECT_EQ(r.v.to_string(), r.text);
}

TEST(ValueText, StringStreamAndTime) {
    auto buf = std::make_shared<std::stringstream>();
    *buf << "abc" << 12;
    // Unlike the istream and ostream holders, a held stringstream prints what was written to it.
    EXPECT_EQ(any::make<std::shared_ptr<std::stringstream>>(buf).to_string(), "abc12");

    std::tm t{};
    // tm_year counts from 1900, so 124 is 2024, and tm_mon counts from 0. asctime doesn't work out
    // the weekday, so tm_wday is set by hand: 5 is Friday.
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    t.tm_wday = 5;
    EXPECT_EQ(any::make<std::tm>(t).to_string(), "Fri Jan  5 03:04:05 2024\n");
    EXPECT_EQ(any::make<std::tm>(t).to_string(), std::asctime(&t));

    t.tm_mon = 12;  // asctime has no text for this record
    EXPECT_THROW(any::make<std::tm>(t).to_string(), qx::forward_exception);
}

// A value that contains itself: text, copy and comparison stop at the stack
// limit with a runtime error instead of crashing. A small stack gets there soon.
TEST(ValueText, SelfContainingValues) {
    struct row {
        const char* name;
        std::function<any()> make;          // builds the cycle
        // Needed because the value holds a counted handle to itself: its count would never drop to
        // zero, and it would never be released.
        std::function<void(any&)> unlink;  // breaks it again
        // When false, the copy and comparison checks are skipped; only the pointer row does this.
        bool copies_and_compares_deeply;
    };
    const row rows[] = {
        {"pointer",
         [] {
             // The value has to exist before it can refer to itself, so each make builds it first
             // and then stores a handle to it inside. After the return two handles remain: the
             // caller's and the inner one.
             any p = any::make<qx::pointer>();
             p.val<qx::pointer>().target = p;
             return p;
         },
         [](any& v) { v.val<qx::pointer>().target = any(); }, false},
        {"list",
         [] {
             any l = seq<qx::list_type>({num(1)});
             l.val<qx::list_type>().push_back(l);
             return l;
         },
         [](any& v) { v.val<qx::list_type>().clear(); }, true},
        {"array",
         [] {
             any a = seq<qx::array_type>({});
             a.val<qx::array_type>().push_back(a);
             return a;
         },
         [](any& v) { v.val<qx::array_type>().clear(); }, true},
        {"pair",
         [] {
             any p = any::make<qx::pair_type>(num(1), any());
             p.val<qx::pair_type>().second = p;
             return p;
         },
         [](any& v) { v.val<qx::pair_type>().second = any(); }, true},
        {"hash map value",
         [] {
             any m = any::make<qx::hash_map_type>();
             // The cycle goes through the mapped value only. The key stays a plain number, so
             // hashing it on insertion ends at once.
             m.val<qx::hash_map_type>().emplace(num(1), m);
             return m;
         },
         [](any& v) { v.val<qx::hash_map_type>().clear(); }, true},
    };
    const std::string overflow = "Runtime Error: Stack overflow.";
    qx_test::on_small_stack(
        [&] {
            for (const row& r : rows) {
                any v = r.make();
                EXPECT_EQ(error_text([&] { v.to_string(); }), overflow) << r.name;
                if (r.copies_and_compares_deeply) {
                    // A second handle to the same value, so that v stays untouched if the copy
                    // replaces w's content. It is recycled below to bring the count back to 2
                    // before that is checked.
                    any w = v;  // a failed copy leaves the caller's handle on its value
                    EXPECT_EQ(error_text([&] { qx::copy_no_return(w); }), overflow) << r.name;
                    EXPECT_EQ(w.content, v.content) << r.name;
                    w.recycle();
                    // Comparing a value with itself still has to walk its elements: a shortcut for
                    // identical handles would return true and no error would appear.
                    EXPECT_EQ(error_text([&] { (void)(v == v); }), overflow) << r.name;
                }
                // The two are v and the handle inside the value. A higher count would mean that an
                // abandoned copy or comparison had kept a handle while unwinding.
                EXPECT_EQ(v.content->refcount, 2) << r.name;  // nothing was left behind
                // v must still be alive here: its handle keeps the container in existence while
                // the inner one is dropped, taking the count from 2 to 1.
                r.unlink(v);
                EXPECT_EQ(v.content->refcount, 1) << r.name;
            }
        },
        qx_test::unwind_room);
}

TEST(ValueText, DeepButFiniteValuesStillWork) {
    any v = num(0);
    // The new array is built around the old v before the assignment replaces it, so each pass adds
    // one level and no cycle arises. 200 levels must stay within the normal stack limit for text,
    // copy and comparison alike.
    for (int i = 0; i < 200; ++i) v = seq<qx::array_type>({v});
    std::string t = v.to_string();
    EXPECT_EQ(t, std::string(200, '{') + "0" + std::string(200, '}'));
    any c = qx::clone(v);
    EXPECT_TRUE(c == v);
}

}  // namespace

}  // namespace value_text_test
