// The member tables of strings, chars and numbers and the math namespace, called
// the way member access calls them: the object first, through the callable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "type_ext/math/random_draw.h"
#include "type_ext/registry.h"

namespace text_library_test {

namespace {

using qx::any;
using qx::numeric;
using ns_ptr = std::shared_ptr<qx::name_space>;

// Returns a reference to the value held in the namespace's scope, so callers can inspect its
// protect_level as well as read it. init_extensions() runs before the lookup, here and in
// table_of, so a test can run first or alone. as_const picks the const get_var.
const any& entry(const ns_ptr& ns, std::string_view name) {
    qx_impl::init_extensions();
    return std::as_const(*ns->scope).get_var(name);
}

// Calls a member as script code would, with the object as the first argument. Copying an any
// copies a handle to the same record, so a change made by the member is visible through the
// caller's own any afterwards; the in-place tests below rely on this.
any call(const ns_ptr& ns, std::string_view name, qx::args_type args) {
    return entry(ns, name).const_val<qx::callable>().func(args);
}

any str(std::string s) { return any::make<std::string>(std::move(s)); }
any num(numeric n) { return any::make<numeric>(n); }
any chr(char c) { return any::make<char>(c); }

// Names in registration order with their kinds.
std::vector<std::pair<std::string, int>> table_of(const ns_ptr& ns) {
    // The scope yields name and slot pairs. They are turned round to slot and name so that a plain
    // sort orders them by slot, whatever order entries() walks in.
    qx_impl::init_extensions();
    std::vector<std::pair<std::uint64_t, std::string>> by_slot;
    for (const auto& [name, slot] : ns->scope->entries()) by_slot.emplace_back(slot, name);
    std::sort(by_slot.begin(), by_slot.end());
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [slot, name] : by_slot) {
        const any& v = ns->scope->slot(slot);
        // Entries that hold no callable get -1, the value of not_callable below, so one comparison
        // covers functions and constants alike.
        out.emplace_back(name, v.is<qx::callable>() ? static_cast<int>(v.const_val<qx::callable>().kind) : -1);
    }
    return out;
}

constexpr int plain = qx::callable::plain;
constexpr int foldable = qx::callable::foldable;
constexpr int property = qx::callable::property;
constexpr int not_callable = -1;

// Comparing whole vectors checks names, kinds, order and count at once: adding, dropping or moving
// a member fails the test until this list is updated too. size is the one property here, the rest
// are foldable.
TEST(TextRegistration, StringMembersInOrder) {
    const std::vector<std::pair<std::string, int>> want{
        {"assign", foldable},   {"append", foldable},   {"insert", foldable},   {"erase", foldable},
        {"replace", foldable},  {"substr", foldable},   {"find", foldable},     {"rfind", foldable},
        {"cut", foldable},      {"empty", foldable},    {"clear", foldable},    {"size", property},
        {"tolower", foldable},  {"to_lower", foldable}, {"toupper", foldable},  {"to_upper", foldable},
        {"to_number", foldable}, {"split", foldable},   {"trim", foldable}};
    EXPECT_EQ(table_of(qx_impl::string_ext), want);
}

TEST(TextRegistration, CharAndNumberMembersInOrder) {
    std::vector<std::pair<std::string, int>> chars;
    for (const char* n : {"isalnum", "isalpha", "islower", "isupper", "isdigit", "iscntrl", "isgraph", "isspace",
                          "isblank", "isprint", "ispunct", "tolower", "toupper", "to_ascii", "from_ascii"})
        chars.emplace_back(n, foldable);
    // All the char members are foldable while all the number members below are plain, so the first
    // list can be built from names alone and the second spells out its kinds.
    EXPECT_EQ(table_of(qx_impl::char_ext), chars);
    const std::vector<std::pair<std::string, int>> numbers{{"is_integer", plain}, {"is_float", plain},
                                                           {"ntoi", plain},       {"to_integer", plain},
                                                           {"ntof", plain},       {"to_float", plain}};
    EXPECT_EQ(table_of(qx_impl::number_ext), numbers);
}

// The constants entry comes first and is a namespace, not a callable. rand and randint close the
// list as plain, unlike the foldable functions before them.
TEST(TextRegistration, MathNamesInOrder) {
    std::vector<std::pair<std::string, int>> want{{"constants", not_callable}};
    for (const char* n : {"abs", "ln", "log10", "log", "sin", "cos", "tan", "asin", "acos", "atan", "sqrt", "root",
                          "pow", "min", "max"})
        want.emplace_back(n, foldable);
    want.emplace_back("rand", plain);
    want.emplace_back("randint", plain);
    EXPECT_EQ(table_of(qx_impl::math_ext), want);

    const any& constants = entry(qx_impl::math_ext, "constants");
    EXPECT_EQ(constants.content->protect_level, 1);
    // Compares shared pointers, so the entry must hold the very math_const_ext namespace; an equal
    // copy would fail.
    EXPECT_EQ(constants.const_val<ns_ptr>(), qx_impl::math_const_ext);
    std::vector<std::pair<std::string, int>> names;
    for (const char* n : {"max", "min", "integer_max", "integer_min", "float_max", "float_min", "inf", "nan", "pi", "e"})
        names.emplace_back(n, not_callable);
    EXPECT_EQ(table_of(qx_impl::math_const_ext), names);
    // Protection differs by depth: the values inside the constants namespace carry level 2, while
    // the entry leading to it and the string members carry level 1.
    for (const auto& [name, kind] : names) EXPECT_EQ(entry(qx_impl::math_const_ext, name).content->protect_level, 2) << name;
    for (const auto& [name, kind] : table_of(qx_impl::string_ext))
        EXPECT_EQ(entry(qx_impl::string_ext, name).content->protect_level, 1) << name;
}

TEST(MathConstants, HaveTheirValues) {
    using limits = std::numeric_limits<long double>;
    // Returns the numeric by value. is_integer says whether value.i or value.f is the one to read,
    // which is why the integer constants are checked through value.i and the others through
    // value.f.
    auto c = [](const char* name) { return entry(qx_impl::math_const_ext, name).const_val<numeric>(); };
    EXPECT_EQ(c("max").value.f, limits::max());
    EXPECT_EQ(c("float_max").value.f, limits::max());
    // The floating minimum is the smallest positive normal long double, 2^-16382, not the most
    // negative number. ldexp builds it exactly, without a rounded decimal literal.
    EXPECT_EQ(c("min").value.f, std::ldexp(1.0L, -16382));
    EXPECT_EQ(c("float_min").value.f, std::ldexp(1.0L, -16382));
    EXPECT_TRUE(c("integer_max").is_integer);
    EXPECT_EQ(c("integer_max").value.i, INT64_MAX);
    EXPECT_EQ(c("integer_min").value.i, INT64_MIN);
    EXPECT_TRUE(std::isinf(c("inf").value.f) && c("inf").value.f > 0);
    // NaN is unequal even to itself, so EXPECT_EQ could not check this one.
    EXPECT_TRUE(std::isnan(c("nan").value.f));
    // The comparison is exact. The L suffix matters: a double literal would lose the low bits of a
    // wider long double and the test would fail.
    EXPECT_EQ(c("pi").value.f, 3.14159265358979323846264338327950288L);
    EXPECT_EQ(c("e").value.f, 2.71828182845904523536028747135266250L);
    for (const char* n : {"max", "min", "float_max", "float_min", "inf", "nan", "pi", "e"}) EXPECT_FALSE(c(n).is_integer) << n;
}

// --- failures ---------------------------------------------------------------------

enum class raised { foreign, script };

// One call that must fail. kind names the exception family: script for qx::lang_error, foreign for
// qx::forward_exception. ns is a reference, so it must be bound to a namespace pointer that
// outlives the row, as the extension globals do.
struct failure_case {
    const ns_ptr& ns;
    const char* member;
    std::vector<any> args;
    raised kind;
    std::string text;
};

// Gives the bare message when the expected family was raised. A message from the wrong family gets
// a prefix, so the text comparison fails and still shows what happened. The two specific handlers
// stand before std::exception, which would otherwise take any exception derived from it.
std::string failure_of(const failure_case& c) {
    try {
        call(c.ns, c.member, c.args);
    } catch (const qx::lang_error& e) {
        return c.kind == raised::script ? e.message : "script exception " + e.message;
    } catch (const qx::forward_exception& e) {
        return c.kind == raised::foreign ? e.what() : std::string("foreign ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other ") + e.what();
    }
    // A call that succeeds also yields a text, so the mismatch is reported like any other.
    return "nothing raised";
}

TEST(TextMembers, FailuresHaveTheirTextsAndChangeNothing) {
    const auto& s = qx_impl::string_ext;
    const auto& c = qx_impl::char_ext;
    // 2^64 - 1, which is what -1 becomes when it is converted to an unsigned 64-bit position.
    const std::string huge = "18446744073709551615";
    // Positions are truncated, then made unsigned: -2.5 becomes -2 and then 2^64 - 2. assign needs
    // an index below the size, so 5 fails on "hello"; substr, erase and insert accept the end
    // position and first fail at 6. The basic_string texts, including insert reporting itself as
    // replace, are libstdc++'s own. In argument errors the object counts as position 1, and when
    // several arguments are wrong a later one can be named: insert with a number as object and a
    // string as position reports position 2.
    const failure_case cases[] = {
        {s, "assign", {str("hello"), num(5), chr('!')}, raised::foreign,
         "basic_string::at: __n (which is 5) >= this->size() (which is 5)"},
        {s, "assign", {str("hello"), num(-1), chr('!')}, raised::foreign,
         "basic_string::at: __n (which is " + huge + ") >= this->size() (which is 5)"},
        {s, "substr", {str("hello"), num(6), num(1)}, raised::foreign,
         "basic_string::substr: __pos (which is 6) > this->size() (which is 5)"},
        {s, "substr", {str("hello"), num(-1), num(1)}, raised::foreign,
         "basic_string::substr: __pos (which is " + huge + ") > this->size() (which is 5)"},
        {s, "erase", {str("hello"), num(6), num(1)}, raised::foreign,
         "basic_string::erase: __pos (which is 6) > this->size() (which is 5)"},
        {s, "insert", {str("hello"), num(6), str("x")}, raised::foreign,
         "basic_string::replace: __pos (which is 6) > this->size() (which is 5)"},
        {s, "replace", {str("hello"), num(-2.5L), num(1), str("x")}, raised::foreign,
         "basic_string::replace: __pos (which is 18446744073709551614) > this->size() (which is 5)"},
        {s, "split", {str("a,b"), any::make<qx::array_type>(qx::array_type{chr(','), str(",")})}, raised::foreign,
         "Rondo Error:E0006"},
        {s, "split", {str("a,b"), any::make<qx::array_type>(qx::array_type{any()})}, raised::foreign,
         "Rondo Error:E0006"},
        {s, "cut", {str("abc"), num(4)}, raised::script, "Out of range."},
        {s, "cut", {str("abc"), num(-1)}, raised::script, "Out of range."},
        {s, "to_number", {str("abc")}, raised::script, "Wrong literal format."},
        {s, "append", {any::make_constant<std::string>("abc"), str("x")}, raised::foreign, "Rondo Error:E000K"},
        {s, "clear", {any::make_constant<std::string>("abc")}, raised::foreign, "Rondo Error:E000K"},
        {s, "append", {num(1), str("x")}, raised::foreign,
         "Runtime Error: Invalid Argument. At 1. Expected std::__cxx11::basic_string<char, std::char_traits<char>, "
         "std::allocator<char> >, provided qx::numeric"},
        {s, "insert", {num(1), str("x"), str("x")}, raised::foreign,
         "Runtime Error: Invalid Argument. At 2. Expected qx::numeric, provided qx::string"},
        {s, "find", {str("abc"), chr('a'), num(0)}, raised::foreign,
         "Runtime Error: Invalid Argument. At 2. Expected std::__cxx11::basic_string<char, std::char_traits<char>, "
         "std::allocator<char> >, provided qx::char"},
        {c, "from_ascii", {num(256)}, raised::script, "Out of range."},
        {c, "from_ascii", {num(-1)}, raised::script, "Out of range."},
        {c, "from_ascii", {chr('a'), num(65)}, raised::foreign,
         "Runtime Error: Wrong size of the arguments. Expected 1, provided 2"},
        {c, "isalpha", {str("a")}, raised::foreign, "Runtime Error: Invalid Argument. At 1. Expected qx::char, provided qx::string"},
        {qx_impl::number_ext, "ntoi", {any::make_constant<numeric>(numeric(1.5L))}, raised::foreign,
         "Rondo Error:E000K"},
    };
    for (const failure_case& f : cases) {
        // The text is taken before the call because the arguments share their records with the
        // callee. A member that altered its object and then raised would be caught by the second
        // comparison below.
        const std::string before = f.args.empty() ? "" : f.args[0].to_string();
        EXPECT_EQ(failure_of(f), f.text) << f.member;
        if (!f.args.empty()) {
            EXPECT_EQ(f.args[0].to_string(), before) << f.member << " changed its object";
        }
    }
}

// --- in place and copies ------------------------------------------------------------

TEST(TextMembers, InPlaceMembersChangeTheObjectAndYieldACopy) {
    const auto& s = qx_impl::string_ext;
    any text = str("ab");
    // Passing text copies the handle, so append edits the record text points to. The result holds
    // equal characters in another record, as the content comparison shows; later edits to text
    // therefore do not reach it.
    any result = call(s, "append", {text, chr('c')});
    EXPECT_EQ(text.const_val<std::string>(), "abc");
    EXPECT_EQ(result.const_val<std::string>(), "abc");
    EXPECT_NE(result.content, text.content);
    // The empty value appends its text form.
    call(s, "append", {text, any()});
    EXPECT_EQ(text.const_val<std::string>(), "abcNull");
    call(s, "insert", {text, num(0), any()});
    EXPECT_EQ(text.const_val<std::string>(), "NullabcNull");
    // cut removes from the end and erase from the given position: "NullabcNull" loses its last 4
    // characters to give "Nullabc", then 4 from index 0 to give "abc".
    call(s, "cut", {text, num(4)});
    call(s, "erase", {text, num(0), num(4)});
    EXPECT_EQ(text.const_val<std::string>(), "abc");
    // The value clear returns prints as "null" in lower case, while the empty value appended above
    // wrote "Null". The two spellings are distinct and both are fixed by this test.
    EXPECT_EQ(call(s, "clear", {text}).to_string(), "null");
    EXPECT_EQ(text.const_val<std::string>(), "");

    // A protected string can change; members that make a new string leave theirs alone.
    any kept = any::make_protect<std::string>("Hi There");
    // assign replaces one character at an index. It works on a protected string, whereas the
    // make_constant strings in the failure table raise E000K.
    call(s, "assign", {kept, num(0), chr('h')});
    EXPECT_EQ(kept.const_val<std::string>(), "hi There");
    EXPECT_EQ(call(s, "to_upper", {kept}).const_val<std::string>(), "HI THERE");
    // A count of -1 reaches to the end of the text: from index 3 of "hi There" that leaves
    // "There".
    EXPECT_EQ(call(s, "substr", {kept, num(3), num(-1)}).const_val<std::string>(), "There");
    EXPECT_EQ(kept.const_val<std::string>(), "hi There");

    // -2.7 tells truncation from flooring: ntoi must give -2, not -3. It rewrites n itself, so the
    // later ntof starts from the integer -2 and yields -2.0; the fraction is not restored.
    any n = num(numeric(-2.7L));
    const any r = call(qx_impl::number_ext, "ntoi", {n});
    EXPECT_TRUE(n.const_val<numeric>().is_integer);
    EXPECT_EQ(n.const_val<numeric>().value.i, -2);
    EXPECT_NE(r.content, n.content);
    call(qx_impl::number_ext, "ntof", {n});
    EXPECT_FALSE(n.const_val<numeric>().is_integer);
    EXPECT_EQ(n.const_val<numeric>().value.f, -2.0L);
}

TEST(TextMembers, ResultsAreFreshPlainValues) {
    // Each delimiter cuts on its own and empty pieces are dropped. The leading space, the doubled
    // comma and the trailing comma and space add nothing, leaving "a" and "b".
    const any pieces = call(qx_impl::string_ext, "split", {str(" a,,b, "), any::make<qx::array_type>(qx::array_type{chr(' '), chr(',')})});
    const auto& a = pieces.const_val<qx::array_type>();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].const_val<std::string>(), "a");
    EXPECT_EQ(a[1].const_val<std::string>(), "b");
    // Level 0 on the array and on its first piece means the results do not inherit the level 1
    // carried by the member table entries.
    EXPECT_EQ(a[0].content->protect_level, 0);
    EXPECT_EQ(pieces.content->protect_level, 0);
    const any n = call(qx_impl::string_ext, "size", {str("four")});
    EXPECT_TRUE(n.const_val<numeric>().is_integer);
    EXPECT_EQ(n.const_val<numeric>().value.i, 4);
}

// --- classification of every byte -------------------------------------------------------

TEST(CharMembers, EveryByteIsClassifiedAsUnsigned) {
    const char* tests[] = {"isalnum", "isalpha", "islower", "isupper", "isdigit", "iscntrl",
                           "isgraph", "isspace", "isblank", "isprint", "ispunct"};
    // The counter is an int because a char could not reach 256 and the loop would not end. Where
    // char is signed, codes from 128 up become negative values, the case these members have to
    // handle.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        for (const char* t : tests) {
            const bool got = call(qx_impl::char_ext, t, {chr(c)}).const_val<bool>();
            // The C locale: only ASCII bytes belong to a class.
            if (code >= 0x80) {
                EXPECT_FALSE(got) << t << " " << code;
            }
        }
        EXPECT_EQ(call(qx_impl::char_ext, "isdigit", {chr(c)}).const_val<bool>(), code >= '0' && code <= '9');
        // to_ascii must give 0 to 255 even where char is signed: byte 0xE9 gives 233, not -23.
        // from_ascii is checked as its inverse over the whole range.
        EXPECT_EQ(call(qx_impl::char_ext, "to_ascii", {chr(c)}).const_val<numeric>().value.i, code);
        EXPECT_EQ(call(qx_impl::char_ext, "from_ascii", {num(code)}).const_val<char>(), c);
        const char upper = call(qx_impl::char_ext, "toupper", {chr(c)}).const_val<char>();
        // Lower and upper case ASCII letters lie 32 apart, so 'a' (97) becomes 'A' (65); every
        // other byte must come back unchanged.
        EXPECT_EQ(upper, code >= 'a' && code <= 'z' ? static_cast<char>(code - 32) : c) << code;
    }
    // Built byte by byte because it starts with a zero byte, at which a conversion from a C string
    // would stop. The to_lower check then also proves that the member works by length.
    const std::string all = [] {
        std::string s;
        for (int code = 0; code < 256; ++code) s += static_cast<char>(code);
        return s;
    }();
    const std::string lower = call(qx_impl::string_ext, "to_lower", {str(all)}).const_val<std::string>();
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(static_cast<unsigned char>(lower[code]), code >= 'A' && code <= 'Z' ? code + 32 : code);
    // trim keeps the high bytes: they are neither space nor control.
    const std::string high = "\x01 \xe9x\xff\t";
    EXPECT_EQ(call(qx_impl::string_ext, "trim", {str(high)}).const_val<std::string>(), "\xe9x\xff");
}

// trim reads ASCII bytes from its own rule and asks the C library only for the
// high ones: every byte, at either end and inside, against the library's classes.
TEST(TextMembers, TrimDropsWhatTheLibraryClassesAsSpaceOrControl) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        // The C classification functions need a value that fits unsigned char, or EOF. Passing a
        // negative char would be undefined.
        const auto u = static_cast<unsigned char>(code);
        const bool dropped = std::isspace(u) || std::iscntrl(u);
        const std::string inner = std::string("a") + c + "b";
        // The byte stands twice in front, once at the back and once between the letters. For a
        // space, "  a b " must become "a b": runs at the ends go, the inner one stays. For a kept
        // byte the whole text must survive.
        const std::string framed = std::string(2, c) + inner + c;
        const std::string kept = dropped ? inner : framed;
        EXPECT_EQ(call(qx_impl::string_ext, "trim", {str(framed)}).const_val<std::string>(), kept) << code;
        // A text made of nothing but dropped bytes must come out empty, which tests that the scans
        // from both ends stop properly when they find nothing to keep.
        EXPECT_EQ(call(qx_impl::string_ext, "trim", {str(std::string(3, c))}).const_val<std::string>(),
                  dropped ? "" : std::string(3, c))
            << code;
    }
}

// --- math ---------------------------------------------------------------------------

numeric math(std::string_view name, numeric a) { return call(qx_impl::math_ext, name, {num(a)}).const_val<numeric>(); }
// The arguments go in script order, which matters below: log takes the base first, root takes the
// degree second.
numeric math(std::string_view name, numeric a, numeric b) {
    return call(qx_impl::math_ext, name, {num(a), num(b)}).const_val<numeric>();
}

// min and max stay integers when both operands are; one float makes the result a float, so min(2,
// 3.5) is 2.0. The other functions checked here give floats even for whole input.
TEST(Math, IntegersOnlyForMinAndMax) {
    EXPECT_FALSE(math("abs", numeric(-3)).is_integer);
    EXPECT_EQ(math("abs", numeric(-3)).value.f, 3.0L);
    EXPECT_FALSE(math("pow", numeric(2), numeric(3)).is_integer);
    EXPECT_TRUE(math("min", numeric(2), numeric(3)).is_integer);
    EXPECT_EQ(math("min", numeric(2), numeric(3)).value.i, 2);
    EXPECT_EQ(math("max", numeric(INT64_MIN), numeric(INT64_MAX)).value.i, INT64_MAX);
    EXPECT_FALSE(math("min", numeric(2), numeric(3.5L)).is_integer);
    EXPECT_EQ(math("min", numeric(2), numeric(3.5L)).value.f, 2.0L);
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // Ordered comparisons with NaN are false, and the first operand is then kept: max(1, NaN) is 1
    // but max(NaN, 1) is NaN. std::fmax would give 1 both ways, so it is no drop-in replacement.
    EXPECT_EQ(math("min", numeric(1), numeric(nan)).value.f, 1.0L);
    EXPECT_EQ(math("max", numeric(1), numeric(nan)).value.f, 1.0L);
    EXPECT_TRUE(std::isnan(math("max", numeric(nan), numeric(1)).value.f));
    EXPECT_NEAR(static_cast<double>(math("log", numeric(2), numeric(8)).value.f), 3.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(math("root", numeric(27), numeric(3)).value.f), 3.0, 1e-15);
    EXPECT_TRUE(std::isnan(math("sqrt", numeric(-1)).value.f));
}

// A 32-bit source that counts its draws.
struct counting_source {
    std::mt19937 engine;
    int draws = 0;
    // The engine's own result type may be wider than 32 bits, but its values are not, so the
    // conversion loses nothing.
    std::uint32_t operator()() {
        ++draws;
        return engine();
    }
};

// The draws agree bit for bit with the standard library's published algorithms
// over the same 32-bit source.
TEST(MathRandom, IntegerDrawsMatchTheStandardDistribution) {
    // The widths are inclusive, so 0 has one outcome and UINT64_MAX covers every 64-bit value.
    // They crowd around 2^32, where a single 32-bit draw stops being enough.
    const std::uint64_t widths[] = {0,          1,          5,          6,          1000,
                                    0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF, 0x100000000, 0x100000001,
                                    1ull << 40, 1ull << 63, UINT64_MAX - 1, UINT64_MAX};
    for (std::uint64_t width : widths) {
        std::mt19937 reference(static_cast<std::uint32_t>(width * 7 + 1));
        // Copying the engine gives both sides the same state. If either consumed one draw more
        // than the other, the sequences would part and later values would differ. The standard
        // does not fix how uniform_int_distribution draws, so the expected values are those of the
        // library the test is built with.
        std::mt19937 ours_engine = reference;
        std::uniform_int_distribution<std::uint64_t> dist(0, width);
        for (int i = 0; i < 200; ++i) {
            const std::uint64_t want = dist(reference);
            const std::uint64_t got = qx_impl::math_qx_ext::offset_draw(ours_engine, width);
            ASSERT_EQ(got, want) << "width " << width << " draw " << i;
        }
    }
}

TEST(MathRandom, RejectionAndWrappingRanges) {
    // 2^32 mod 6 = 4: a raw draw whose low product is below 4 is drawn again.
    std::vector<std::uint32_t> script{0, 0xFFFFFFFF};
    std::size_t at = 0;
    auto scripted = [&] { return script[at++]; };
    EXPECT_EQ(qx_impl::math_qx_ext::offset_draw(scripted, 5), 5u);
    EXPECT_EQ(at, 2u);
    // Bounds given high first wrap through the ends of the integers.
    counting_source src{std::mt19937(3)};
    for (int i = 0; i < 100; ++i) {
        // The distance from INT64_MAX to INT64_MIN, taken modulo 2^64, is 1. Offset 0 gives
        // INT64_MAX and offset 1 wraps to INT64_MIN; signed arithmetic would overflow here. Equal
        // bounds give width 0 and so just the bound.
        const std::int64_t v = qx_impl::math_qx_ext::integer_draw(src, INT64_MAX, INT64_MIN);
        EXPECT_TRUE(v == INT64_MAX || v == INT64_MIN);
        EXPECT_EQ(qx_impl::math_qx_ext::integer_draw(src, -5, -5), -5);
    }
}

TEST(MathRandom, FloatDrawUsesTwoDrawsLowFirst) {
    // Each pair is low word, then high word, and the result is (low + high * 2^32) / 2^64. The
    // pair 1, 0 gives 2^-64; with the words swapped it would give 2^-32. The pair 0, 0x80000000
    // gives 0.5.
    std::vector<std::uint32_t> script{0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0, 0x80000000};
    std::size_t at = 0;
    auto scripted = [&] { return script[at++]; };
    EXPECT_EQ(qx_impl::math_qx_ext::canonical_draw(scripted), 0.0L);
    // The largest result stays below 1, which needs a 64-bit significand: rounded to double it
    // would become 1.0.
    EXPECT_EQ(qx_impl::math_qx_ext::canonical_draw(scripted), 1.0L - std::ldexp(1.0L, -64));
    EXPECT_EQ(qx_impl::math_qx_ext::canonical_draw(scripted), std::ldexp(1.0L, -64));
    EXPECT_EQ(qx_impl::math_qx_ext::canonical_draw(scripted), 0.5L);
    EXPECT_EQ(at, script.size());
}

}  // namespace

}  // namespace text_library_test
