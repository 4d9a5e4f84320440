// Per-type rules of the holders: equality, hashing and extension namespaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

#include "quenscript/value.h"
#include "type_ext/path_info.h"

namespace holder_rules_test {

namespace {

using qx::numeric;
using qx_impl::any;

any num(long long v) { return any::make<numeric>(v); }
// The argument type decides the kind of number: long double makes a float even for a whole value,
// so flt(1) and num(1) are equal but have different hashes.
any flt(long double v) { return any::make<numeric>(v); }
// Takes a std::string and not a C string, so that texts with a NUL inside keep their full length.
any str(std::string s) { return any::make<std::string>(std::move(s)); }

// Fills the native container straight from the list, without the member tables. The elements are
// handles that share the records of the ones passed in.
template <class C>
any seq(std::initializer_list<any> items) {
    return any::make<C>(items.begin(), items.end());
}

// Uses the container's own emplace, which keeps the first value when a key is repeated, whereas
// the insert member of the hash map table replaces it.
any map_of(std::initializer_list<std::pair<any, any>> entries) {
    any m = any::make<qx::hash_map_type>();
    for (const auto& [k, v] : entries) m.val<qx::hash_map_type>().emplace(k, v);
    return m;
}

any set_of(std::initializer_list<any> items) {
    any s = any::make<qx::hash_set_type>();
    for (const any& v : items) s.val<qx::hash_set_type>().insert(v);
    return s;
}

constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();

TEST(HolderRules, Equality) {
    // One handle used for both sides of a row, to show that equality looks at the value even when
    // both sides are the same record: NaN is unequal to itself.
    any same_nan = flt(nan);
    any nan_list = seq<qx::list_type>({flt(nan)});
    any range = any::make<qx::range_type>(qx::range_type{0, 3, 1});
    any fn = any::make<qx::callable>();
    any target = num(5);
    // The row that uses this asks whether two handles hold the same address, so the address of a
    // local is enough. The empty deleter keeps the shared pointer from freeing something it does
    // not own.
    auto ns = std::shared_ptr<qx::name_space>(reinterpret_cast<qx::name_space*>(&target), [](qx::name_space*) {});
    auto buf = std::make_shared<std::stringstream>();
    any positions = seq<qx::list_type>({num(1), num(2)});
    auto first_position = positions.val<qx::list_type>().begin();
    // Holds the same numbers as positions but is another list, so that an iterator's owner can
    // differ while everything else matches.
    any other_positions = seq<qx::list_type>({num(1), num(2)});
    // Built in another key order than the map it is compared with, so neither insertion order nor
    // capacity may count.
    any big_map = map_of({{num(1), str("a")}, {num(2), str("b")}, {num(3), str("c")}});
    big_map.val<qx::hash_map_type>().reserve(64);  // another capacity, same entries

    struct row {
        const char* name;
        any a, b;
        bool equal;
    };
    // Ranges and callables are equal only to their own record, while containers and pairs compare
    // element by element. INT64_MAX - 1 is 9223372036854775806; a double would round it to
    // 9223372036854775808, so the comparison with a float must be made in long double. The last
    // row on list positions gives both iterators the same end position but different owners, and
    // they must be unequal.
    const row rows[] = {
        {"integer and float", num(1), flt(1.0L), true},
        {"float and integer", flt(1.0L), num(1), true},
        {"integers", num(INT64_MAX), num(INT64_MAX), true},
        {"beyond double precision", num(INT64_MAX - 1), flt(9223372036854775806.0L), true},
        {"zero and minus zero", flt(0.0L), flt(-0.0L), true},
        {"NaN", flt(nan), flt(nan), false},
        {"the same NaN", same_nan, same_nan, false},
        {"a list holding NaN, with itself", nan_list, nan_list, false},
        {"number and string", num(1), str("1"), false},
        {"number and char", num(49), any::make<char>('1'), false},
        {"number and boolean", num(1), any::make<bool>(true), false},
        {"number and int", num(1), any::make<int>(1), false},
        {"strings", str("ab"), str("ab"), true},
        {"strings with NUL", str(std::string("a\0b", 3)), str(std::string("a\0c", 3)), false},
        {"chars", any::make<char>('x'), any::make<char>('x'), true},
        {"booleans", any::make<bool>(false), any::make<bool>(true), false},
        {"empty lists", seq<qx::list_type>({}), seq<qx::list_type>({}), true},
        {"empty list and empty array", seq<qx::list_type>({}), seq<qx::array_type>({}), false},
        {"arrays", seq<qx::array_type>({num(1), str("a"), any()}), seq<qx::array_type>({flt(1), str("a"), any()}),
         true},
        {"arrays of other length", seq<qx::array_type>({num(1)}), seq<qx::array_type>({num(1), num(1)}), false},
        {"lists in order", seq<qx::list_type>({num(1), num(2)}), seq<qx::list_type>({num(2), num(1)}), false},
        {"null pointers", any::make<qx::pointer>(), any::make<qx::pointer>(), true},
        {"pointers to one target", any::make<qx::pointer>(target), any::make<qx::pointer>(target), true},
        {"pointers to equal targets", any::make<qx::pointer>(num(5)), any::make<qx::pointer>(num(5)), false},
        {"equal ranges", any::make<qx::range_type>(qx::range_type{0, 3, 1}),
         any::make<qx::range_type>(qx::range_type{0, 3, 1}), false},
        {"one range", range, range, true},
        {"callables", any::make<qx::callable>(), any::make<qx::callable>(), false},
        {"one callable", fn, fn, true},
        {"pairs", any::make<qx::pair_type>(num(1), str("x")), any::make<qx::pair_type>(flt(1), str("x")), true},
        {"pairs differing in second", any::make<qx::pair_type>(num(1), str("x")),
         any::make<qx::pair_type>(num(1), str("y")), false},
        {"maps in any order", map_of({{num(3), str("c")}, {num(1), str("a")}, {num(2), str("b")}}), big_map, true},
        {"maps with another value", map_of({{num(1), str("a")}}), map_of({{num(1), str("b")}}), false},
        {"maps with another key", map_of({{num(1), str("a")}}), map_of({{num(2), str("a")}}), false},
        {"empty maps", map_of({}), map_of({}), true},
        {"sets", set_of({str("a"), str("b")}), set_of({str("b"), str("a")}), true},
        {"sets differing", set_of({str("a")}), set_of({str("b")}), false},
        {"one namespace", any::make<std::shared_ptr<qx::name_space>>(ns),
         any::make<std::shared_ptr<qx::name_space>>(ns), true},
        {"one stream", any::make<std::shared_ptr<std::stringstream>>(buf),
         any::make<std::shared_ptr<std::stringstream>>(buf), true},
        {"two streams", any::make<std::shared_ptr<std::stringstream>>(buf),
         any::make<std::shared_ptr<std::stringstream>>(std::make_shared<std::stringstream>()), false},
        {"one list position", any::make<qx::list_iterator>(positions, first_position),
         any::make<qx::list_iterator>(positions, first_position), true},
        {"two list positions", any::make<qx::list_iterator>(positions, first_position),
         any::make<qx::list_iterator>(positions, std::next(first_position)), false},
        {"one array position", any::make<qx::array_iterator>(positions, 1), any::make<qx::array_iterator>(positions, 1),
         true},
        {"two array positions", any::make<qx::array_iterator>(positions, 0),
         any::make<qx::array_iterator>(positions, 1), false},
        {"ends of two lists", any::make<qx::list_iterator>(positions, positions.val<qx::list_type>().end()),
         any::make<qx::list_iterator>(other_positions, positions.val<qx::list_type>().end()), false},
        {"scope tags", any::make<qx::constant_values>(qx::constant_values::global),
         any::make<qx::constant_values>(qx::constant_values::global), true},
        {"seek directions", any::make<std::ios_base::seekdir>(std::ios_base::cur),
         any::make<std::ios_base::seekdir>(std::ios_base::end), false},
        {"ints", any::make<int>(-7), any::make<int>(-7), true},
        {"unsigned", any::make<unsigned long long>(7), any::make<unsigned long long>(7), true},
        {"exceptions", any::make<qx::lang_error>("m"), any::make<qx::lang_error>("m"), false},
    };
    for (const row& r : rows) EXPECT_EQ(r.a == r.b, r.equal) << r.name;
}

// MurmurHash2-64A with libstdc++'s seed, computed outside this code base.
TEST(HolderRules, ByteHashConstants) {
    struct row {
        std::string bytes;
        std::uint64_t hash;
    };
    // The lengths cover the hash's steps of eight bytes: 7 is a tail alone, 8 is one full block,
    // 11 is a block and a tail of three. The last row has bytes above 0x7F, which would hash
    // differently if they were widened with their sign, and a NUL, so its length is given
    // explicitly.
    const row rows[] = {
        {"", 0x553e93901e462a6eull},
        {"a", 0x454ddee488c1ed6bull},
        {"abcdefg", 0xdeee6830a3af82afull},
        {"abcdefgh", 0x783db3e38db898bbull},
        {"hello world", 0x4d6686d362067ff9ull},
        {"qx::numeric", 0xe89be665bb112fd3ull},
        {std::string("\xff\x00\x80", 3), 0x4c7c5d8302d524a1ull},
    };
    for (const row& r : rows) {
        // The holder and the free function are checked against the same number, as both have to
        // agree wherever a text is hashed without being wrapped in a value.
        EXPECT_EQ(str(r.bytes).hash(), r.hash) << r.bytes;
        EXPECT_EQ(qx_impl::byte_hash(r.bytes.data(), r.bytes.size()), r.hash);
    }
}

TEST(HolderRules, ByteHashIsTheStandardLibrarysStringHash) {
    std::string s;
    // The hash is checked before a byte is added, so lengths 0 to 69 are covered, with every tail
    // length after several full blocks. The added bytes wrap at 256, giving 200, 237, 18 and so
    // on, which mixes high and low values.
    for (int n = 0; n < 70; ++n) {
        EXPECT_EQ(str(s).hash(), std::hash<std::string>{}(s)) << n;
        s += static_cast<char>(n * 37 + 200);
    }
}

TEST(HolderRules, FloatHash) {
    struct row {
        long double x;
        std::uint64_t hash;
    };
    // The rows can be worked out by hand. 1.0 is 0.5 times 2 to the power 1: half of 2^64 plus one
    // step of 0x3ffffffffffff gives 0x8003ffffffffffff. 3.0 is 0.75 times 2 squared and takes two
    // steps. Both zeros must give 0, because they are equal and have to be one key.
    const row rows[] = {
        {0.0L, 0},
        {-0.0L, 0},
        {1.0L, 0x8003ffffffffffffull},
        {1.5L, 0xc003ffffffffffffull},
        {-1.0L, 0x0003ffffffffffffull},
        {0.25L, 0x7ffc000000000001ull},
        {3.0L, 0xc007fffffffffffeull},
        {-3.0L, 0x4007fffffffffffeull},
        {1e10L, 0x958af8ffffffffdeull},
    };
    for (const row& r : rows) EXPECT_EQ(flt(r.x).hash(), r.hash) << static_cast<double>(r.x);

    // The standard library's hash of long double uses the same steps.
    const long double more[] = {0.1L,      -0.1L,    1.0L / 3, -7.25L, 1e4000L, -1e-4000L,
                                1e-4940L,  6.02e23L, -1e300L,  std::numeric_limits<long double>::denorm_min()};
    // Values such as 1e4000 and 1e-4940 lie outside the range of double, so a hash that went
    // through double would show up here. The cast to double serves the failure message alone.
    for (long double x : more) EXPECT_EQ(flt(x).hash(), std::hash<long double>{}(x)) << static_cast<double>(x);

    // Not fixed, but answered without failing.
    flt(nan).hash();
    flt(std::numeric_limits<long double>::infinity()).hash();
}

TEST(HolderRules, OtherHashes) {
    // Tags and stream flags hash to their type name's string hash plus their own number, which
    // keeps small values of different types apart.
    auto base = [](const std::type_info& t) { return std::hash<std::string>{}(qx_impl::native_name(t)); };
    auto buf = std::make_shared<std::stringstream>();
    struct row {
        const char* name;
        any v;
        std::uint64_t hash;
    };
    // Signed values are widened with their sign: char 0xFF and int -1 both become 64 one bits,
    // which assumes a platform where char is signed. A stream is hashed by the address of its
    // buffer object, so two handles to one stream agree.
    const row rows[] = {
        {"null", any(), 0},
        {"integer 1", num(1), 1},
        {"integer -1", num(-1), ~0ull},
        {"most negative", num(INT64_MIN), 0x8000000000000000ull},
        {"char 0xFF", any::make<char>('\xFF'), ~0ull},
        {"char A", any::make<char>('A'), 65},
        {"true", any::make<bool>(true), 1},
        {"false", any::make<bool>(false), 0},
        {"int -1", any::make<int>(-1), ~0ull},
        {"unsigned", any::make<unsigned long long>(0xfedcba9876543210ull), 0xfedcba9876543210ull},
        {"scope tag", any::make<qx::constant_values>(qx::constant_values::global),
         base(typeid(qx::constant_values)) + 1},
        {"seek direction", any::make<std::ios_base::seekdir>(std::ios_base::end),
         base(typeid(std::ios_base::seekdir)) + std::ios_base::end},
        {"open mode", any::make<std::ios_base::openmode>(std::ios_base::out),
         base(typeid(std::ios_base::openmode)) + std::ios_base::out},
        {"string stream", any::make<std::shared_ptr<std::stringstream>>(buf),
         reinterpret_cast<std::uintptr_t>(buf.get())},
    };
    for (const row& r : rows) EXPECT_EQ(r.v.hash(), r.hash) << r.name;
    EXPECT_NE(flt(1.0L).hash(), num(1).hash());
}

// The two keys are equal under ==, but their hashes are 1 and 0x8003ffffffffffff. The table
// compares only entries whose hash bits match, so both stay and each is found by its own kind of
// number.
TEST(HolderRules, OneAndOnePointZeroAreSeparateKeys) {
    any m = map_of({{num(1), str("integer")}, {flt(1.0L), str("float")}});
    EXPECT_EQ(m.const_val<qx::hash_map_type>().size(), 2u);
    EXPECT_EQ(m.const_val<qx::hash_map_type>().at(num(1)).to_string(), "integer");
    EXPECT_EQ(m.const_val<qx::hash_map_type>().at(flt(1.0L)).to_string(), "float");
}

TEST(HolderRules, TypesWithoutHash) {
    const any rows[] = {
        seq<qx::list_type>({}),
        seq<qx::array_type>({}),
        any::make<qx::range_type>(),
        any::make<qx::pointer>(),
        any::make<qx::pair_type>(),
        any::make<qx::callable>(),
        any::make<qx::hash_map_type>(),
        any::make<qx::lang_error>(),
        any::make<std::tm>(),
    };
    for (const any& v : rows) {
        // A value that hashes without an error is reported in the try block. An exception of
        // another type is not caught here and fails the test.
        try {
            v.hash();
            ADD_FAILURE() << qx::type(v) << " hashed";
        } catch (const qv::error& e) {
            EXPECT_STREQ(e.what(), "Rondo Error:E000F") << qx::type(v);
        }
    }
    // A key without a hash fails at the insertion that needs it.
    any set = any::make<qx::hash_set_type>();
    // The error comes before anything is stored, so a failed insertion leaves the set as it was.
    EXPECT_THROW(set.val<qx::hash_set_type>().insert(seq<qx::list_type>({})), qv::error);
    EXPECT_TRUE(set.const_val<qx::hash_set_type>().empty());
}

TEST(HolderRules, ExtensionNamespaces) {
    // Holds the address of the global handle, so the rows can be built whether or not the tables
    // have been filled.
    struct has_ext {
        any v;
        const std::shared_ptr<qx::name_space>* ext;
    };
    const has_ext with[] = {
        {num(1), &qx_impl::number_ext},
        {str(""), &qx_impl::string_ext},
        {any::make<char>('c'), &qx_impl::char_ext},
        {seq<qx::array_type>({}), &qx_impl::array_ext},
        {seq<qx::list_type>({}), &qx_impl::list_ext},
        {any::make<qx::hash_map_type>(), &qx_impl::hash_map_ext},
        {any::make<qx::hash_set_type>(), &qx_impl::hash_set_ext},
        {any::make<qx::pair_type>(), &qx_impl::pair_ext},
        {any::make<qx::array_iterator>(), &qx_impl::array_iterator_ext},
        {any::make<qx::list_iterator>(), &qx_impl::list_iterator_ext},
        {any::make<qx::lang_error>(), &qx_impl::except_ext},
        {any::make<std::tm>(), &qx_impl::time_ext},
        {any::make<qx_impl::path_qx_ext::path_info>(), &qx_impl::path_info_ext},
        {any::make<std::shared_ptr<std::stringstream>>(), &qx_impl::charbuff_ext},
        {any::make<std::shared_ptr<std::istream>>(), &qx_impl::istream_ext},
        {any::make<std::shared_ptr<std::ostream>>(), &qx_impl::ostream_ext},
    };
    // Compares addresses and not contents: get_ext must return a reference to the global handle
    // itself, so that a table assigned later is seen by every value of the type.
    for (const has_ext& r : with) EXPECT_EQ(&r.v.content->data->get_ext(), r.ext) << qx::type(r.v);

    const any without[] = {
        any::make<bool>(true),
        any::make<int>(1),
        any::make<qx::range_type>(),
        any::make<qx::pointer>(),
        any::make<qx::callable>(),
        any::make<qx::object_method>(),
        any::make<std::shared_ptr<qx::name_space>>(),
        any::make<qx::constant_values>(),
        any::make<std::ios_base::seekdir>(std::ios_base::beg),
        any::make<unsigned long long>(1),
    };
    for (const any& v : without) {
        // The expected text is put together from the value's own type name, so one loop serves all
        // the types.
        std::string want = "Runtime Error: Target type \"" + qx::type(v) + "\" doesn't have extension field.";
        try {
            v.content->data->get_ext();
            ADD_FAILURE() << qx::type(v) << " has an extension";
        } catch (const qx::runtime_error& e) {
            EXPECT_EQ(e.what(), want);
        }
    }
    // Writes the message out in full for one type, because the loop above takes the name from
    // qx::type and would not notice a wrong one. An int that raises no error is already reported
    // there.
    try {
        any::make<int>(1).content->data->get_ext();
    } catch (const qx::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Runtime Error: Target type \"int\" doesn't have extension field.");
    }
}

}  // namespace

}  // namespace holder_rules_test
