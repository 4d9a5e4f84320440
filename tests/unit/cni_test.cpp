// Native functions as script callables: creation and kinds, argument count and
// type checks with their texts, parameter access, result values and the routing
// of native errors to the process context's handlers.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <ios>
#include <stdexcept>
#include <string>
#include <vector>

#include "quenscript/cni.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "support/numbers.h"

namespace cni_test {

namespace {

using qx_test::num;
using qx::any;
using qx::args_type;
using qx::callable;
using qx::numeric;

// Wraps native functions with make_cni, calls them as scripts would and checks what comes out.
// Most tests go through outcome, which folds a result or an exception into one string, so tables
// can list values and errors side by side; tests that need the returned handle itself use call.
// Checks run in a fixed order: argument count, argument types, then access or conversion, then the
// function. Errors on the way pass through the handlers stored in qx::current_process, which the
// whole program shares, so tests that replace them must put them back.
const std::string std_string_name = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";

// Builds a script string. The explicit std::string matters, since the held type is what the
// argument checks compare.
any str(const char* s) { return any::make<std::string>(s); }

// Takes the arguments by value because the stored function wants a modifiable vector. The copied
// handles still share their records with the caller, so changes made to a held value remain
// visible outside.
any call(const any& fn, args_type args) { return fn.const_val<callable>().func(args); }

// The text that leaves a call: the value's text, or the error's (type-tagged).
std::string outcome(const any& fn, args_type args) {
    // to_string runs inside the try as well, so a failing text conversion is reported like a
    // failing call. The forward_exception handler stands before the std::exception one so that its
    // tag wins if both would match. lang_error has a handler of its own and is read through
    // message, not what().
    try {
        return call(fn, std::move(args)).to_string();
    } catch (const qx::forward_exception& e) {
        return std::string("forward: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    } catch (const qx::lang_error& e) {
        return "lang_error: " + e.message;
    }
}

// Valid just for values built by make_cni or make_member_visitor: target gives a null pointer when
// the callable stores any other kind of function, and the result is dereferenced unchecked.
std::uint64_t arity_of(const any& fn) {
    return fn.const_val<callable>().func.target<qx_impl::cni>()->argument_count();
}

// Native functions of the forms the library wraps.
numeric add(const numeric& a, const numeric& b) {
    return numeric(a.as_integer() + b.as_integer());
}
// Set by nothing and shared by the tests that call it, so a test must clear it before relying on
// it.
bool ran = false;
void nothing() { ran = true; }
// Offers const and modifying member functions, with n starting at 1 so that a changed object can
// be told from a fresh one.
struct object {
    int n = 1;
    int get() const { return n; }
    int plus(int k) const { return n + k; }
    void bump() { ++n; }
};

// A snapshot of the bookkeeping of a value's record. The numbers are copied, so later changes to
// the record don't show in it.
struct record {
    std::int64_t refcount;
    std::int16_t level;
    bool temporary;
};
// The reference parameter keeps the reading from adding a handle to the refcount it reports. v
// must have a record, because content is dereferenced.
record record_of(const any& v) { return {v.content->refcount, v.content->protect_level, v.content->is_rvalue}; }

// --- creation ----------------------------------------------------------------

TEST(CniCreate, KindsAndProtection) {
    struct Case {
        any value;
        callable::types kind;
    };
    // The second argument is either a bool, where false gives plain and true gives foldable, or
    // the kind itself. Passing add or &add makes no difference.
    const Case cases[] = {
        {qx::make_cni(add, false), callable::plain},
        {qx::make_cni(add, true), callable::foldable},
        {qx::make_cni(add, callable::property), callable::property},
        {qx::make_cni(&add, callable::regular_only), callable::regular_only},
    };
    // Iterating by reference keeps each value at one handle; a copied Case would raise the
    // refcount to 2 and fail the check below.
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.const_val<callable>().kind, c.kind);
        EXPECT_EQ(c.value.content->protect_level, 1);
        EXPECT_FALSE(c.value.content->is_rvalue);
        EXPECT_EQ(c.value.content->refcount, 1);
        EXPECT_STREQ(c.value.type_name(), "qx::function");
    }
    // Each wrap has its own holder.
    EXPECT_NE(cases[0].value.const_val<callable>().func.target<qx_impl::cni>()->holder,
              cases[1].value.const_val<callable>().func.target<qx_impl::cni>()->holder);
}

TEST(CniCreate, ArgumentCounts) {
    int captured = 3;
    EXPECT_EQ(arity_of(qx::make_cni(nothing, false)), 0u);
    EXPECT_EQ(arity_of(qx::make_cni(add, false)), 2u);
    // Captured variables don't count, just the declared parameters.
    EXPECT_EQ(arity_of(qx::make_cni([captured](const numeric&) { return captured; }, false)), 1u);
    EXPECT_EQ(arity_of(qx::make_cni(&object::plus, false)), 2u);  // the object counts
    EXPECT_EQ(arity_of(qx::make_cni(&qx_impl::member_visitor::get, true)), 1u);
    EXPECT_EQ(arity_of(qx::make_cni(&qx_impl::member_visitor::set, true)), 2u);
    // A visitor made from a data member takes one argument, the object that holds the member.
    EXPECT_EQ(arity_of(qx::make_member_visitor(&qx::pair_type::first)), 1u);
}

TEST(CniCreate, CopiesAreIndependent) {
    // The shared pointer acts as a counter: each living copy of the lambda holds one more
    // reference to the string.
    auto text = std::make_shared<std::string>("captured");
    any original = qx::make_cni([text]() { return *text; }, false);
    any copy = qx::clone(original);
    EXPECT_NE(copy.content, original.content);
    EXPECT_NE(copy.const_val<callable>().func.target<qx_impl::cni>()->holder,
              original.const_val<callable>().func.target<qx_impl::cni>()->holder);
    // The original goes first, so the clone can give the right text just if it has its own lambda.
    // The same step is repeated below with a clone of the clone.
    original.recycle();
    EXPECT_EQ(outcome(copy, {}), "captured");
    any again = qx::clone(copy);
    copy.recycle();
    EXPECT_EQ(outcome(again, {}), "captured");
    again.recycle();
    // A count of 1 leaves the local variable as the sole owner, which shows that the recycled
    // functions released what they captured.
    EXPECT_EQ(text.use_count(), 1);
}

// --- checks before the call ---------------------------------------------------------

TEST(CniChecks, CountAndTypeMessages) {
    // Failed checks reach the caller as forward_exception under the default handlers, hence the
    // tag before the message.
    const std::string rt = "forward: Runtime Error: ";
    struct Case {
        const char* what;
        any fn;
        args_type args;
        std::string expected;
    };
    std::tm tm_value{};
    // Positions in the messages start at 1, and types are tested from the last argument back: with
    // "a", "b" and a number for (numeric, any, array), position 3 is reported although position 1
    // is wrong too. A const reference parameter is named by its native type, a by-value one by its
    // script name. A constant passes the type test and fails later, on mutable access. An empty
    // std::function is noticed after the arguments have been accepted.
    const Case cases[] = {
        {"no parameters, one argument", qx::make_cni(nothing, false), {num(1)},
         rt + "Wrong size of the arguments. Expected 0, provided 1"},
        {"method with an extra argument", qx::make_cni(&object::get, false), {any::make<object>(), num(1)},
         rt + "Wrong size of the arguments. Expected 1, provided 2"},
        {"count before types", qx::make_cni(add, false), {str("a")},
         rt + "Wrong size of the arguments. Expected 2, provided 1"},
        {"null value", qx::make_cni([](const numeric&) {}, false), {any()},
         rt + "Invalid Argument. At 1. Expected qx::numeric, provided void"},
        {"highest position first", qx::make_cni(add, false), {str("a"), str("b")},
         rt + "Invalid Argument. At 2. Expected qx::numeric, provided qx::string"},
        {"untested any between", qx::make_cni([](numeric, const any&, const qx::array_type&) {}, false),
         {str("a"), str("b"), num(1)},
         rt + "Invalid Argument. At 3. Expected " + "std::deque<qx_impl::any, std::allocator<qx_impl::any> >" +
             ", provided qx::numeric"},
        {"reference names the native type", qx::make_cni([](const numeric&, const std::string&) {}, false),
         {num(1), num(2)}, rt + "Invalid Argument. At 2. Expected " + std_string_name + ", provided qx::numeric"},
        {"by value names the script type", qx::make_cni([](std::string) {}, false), {num(1)},
         rt + "Invalid Argument. At 1. Expected qx::string, provided qx::numeric"},
        {"bool", qx::make_cni([](bool) {}, false), {num(1)},
         rt + "Invalid Argument. At 1. Expected qx::boolean, provided qx::numeric"},
        {"no number to char", qx::make_cni([](char) {}, false), {num(65)},
         rt + "Invalid Argument. At 1. Expected qx::char, provided qx::numeric"},
        {"callable", qx::make_cni([](const numeric&, const numeric&, const callable&) {}, false),
         {num(1), num(2), str("f")}, rt + "Invalid Argument. At 3. Expected qx::callable, provided qx::string"},
        {"native int is no number", qx::make_cni([](const numeric&) {}, false), {any::make<int>(1)},
         rt + "Invalid Argument. At 1. Expected qx::numeric, provided int"},
        {"lang_error by reference", qx::make_cni([](const qx::lang_error&) {}, false), {num(1)},
         rt + "Invalid Argument. At 1. Expected qx::lang_error, provided qx::numeric"},
        {"script names of provided values", qx::make_cni([](const std::tm&) {}, false),
         {any::make<qx::lang_error>("x")}, rt + "Invalid Argument. At 1. Expected tm, provided qx::exception"},
        {"tm provided", qx::make_cni([](const numeric&) {}, false), {any::make<std::tm>(tm_value)},
         rt + "Invalid Argument. At 1. Expected qx::numeric, provided qx::time_type"},
        {"callable provided", qx::make_cni([](const numeric&) {}, false), {qx::make_cni(nothing, false)},
         rt + "Invalid Argument. At 1. Expected qx::numeric, provided qx::function"},
        {"seekdir by value", qx::make_cni([](std::ios_base::seekdir) {}, false), {num(0)},
         rt + "Invalid Argument. At 1. Expected qx::iostream::seekdir, provided qx::numeric"},
        {"property given a number", qx::make_member_visitor(&qx::pair_type::first), {num(1)},
         rt + "Invalid Argument. At 1. Expected std::pair<qx_impl::any, qx_impl::any>, provided qx::numeric"},
        {"constant to a mutable reference", qx::make_cni([](std::string&) {}, false),
         {any::make_constant<std::string>("c")}, "forward: Rondo Error:E000K"},
        {"empty function: arguments first", qx::make_cni(std::function<void(const numeric&)>(), false), {str("s")},
         rt + "Invalid Argument. At 1. Expected qx::numeric, provided qx::string"},
        {"empty function", qx::make_cni(std::function<void(const numeric&)>(), false), {num(1)},
         "forward: bad_function_call"},
    };
    // Both fn and args are reused from the constant table; outcome works on its own copy of the
    // argument vector.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.fn, c.args), c.expected) << c.what;
}

TEST(CniChecks, FailedChecksLeaveFunctionUncalled) {
    // Other tests also run nothing, so the flag may already be true here.
    ran = false;
    any fn = qx::make_cni(nothing, false);
    // The returned text is ignored, as the flag alone shows whether the function was entered.
    outcome(fn, {num(1)});
    EXPECT_FALSE(ran);
    // The same handle still works after a rejected call, and a void function yields the text
    // "null".
    EXPECT_EQ(outcome(fn, {}), "null");
    EXPECT_TRUE(ran);
}

TEST(CniChecks, CheckArgs) {
    auto text = [](const args_type& a) -> std::string {
        try {
            // Called directly, check_args throws its error straight to the caller without the
            // process handlers, so the texts below carry no "forward: " tag.
            qx_impl::check_args<numeric, numeric>(a);
            return "ok";
        } catch (const std::exception& e) {
            return e.what();
        }
    };
    EXPECT_EQ(text({num(1), num(2)}), "ok");
    // All three values have the wrong type, yet the count is what gets reported.
    EXPECT_EQ(text({str("a"), str("b"), str("c")}),
              "Runtime Error: Wrong size of the arguments. Expected 2, provided 3");
    // Both positions are wrong; 2 is named because the search starts at the end.
    EXPECT_EQ(text({str("a"), any()}), "Runtime Error: Invalid Argument. At 2. Expected qx::numeric, provided void");
}

// --- how the native function reaches its arguments -------------------------------------

TEST(CniAccess, ParameterForms) {
    // by value: a copy; the script value is unchanged.
    any s = str("abc");
    // The += yields a reference, but the lambda's deduced return type is a plain std::string, so
    // the changed copy is returned by value.
    EXPECT_EQ(outcome(qx::make_cni([](std::string v) { return v += "!"; }, false), {s}), "abc!");
    EXPECT_EQ(s.to_string(), "abc");

    // const T&: the held object itself.
    const std::string* seen = nullptr;
    // Keeping the address is fine after the call because s still holds the string.
    outcome(qx::make_cni([&seen](const std::string& v) { seen = &v; }, false), {s});
    EXPECT_EQ(seen, &s.const_val<std::string>());

    // T&: changed in place, seen by every sharer; plain and protected values pass.
    any append = qx::make_cni([](std::string& v) { v += "+"; }, false);
    // A second handle to the same record shows whether append changed the shared string or a
    // private copy.
    any sharer = s;
    EXPECT_EQ(outcome(append, {s}), "null");
    EXPECT_EQ(sharer.to_string(), "abc+");
    any guarded = any::make_protect<std::string>("p");
    EXPECT_EQ(outcome(append, {guarded}), "null");
    EXPECT_EQ(guarded.to_string(), "p+");
    // Unlike the protected value above, a constant is refused before the function can touch it.
    any frozen = any::make_constant<std::string>("c");
    EXPECT_EQ(outcome(append, {frozen}), "forward: Rondo Error:E000K");
    EXPECT_EQ(frozen.to_string(), "c");

    // const any&: every value, the null value included, without a message.
    any type_of = qx::make_cni([](const any& v) { return v.has_value() ? qx::type(v) : std::string("none"); }, false);
    EXPECT_EQ(outcome(type_of, {any()}), "none");
    EXPECT_EQ(outcome(type_of, {any::make<int>(1)}), "int");

    // any&: the vector element itself, writable (swap's form).
    any swap_fn = qx::make_cni([](any& a, any& b) { qx::swap(a, b); }, true);
    any a = num(1), b = str("x");
    // The handles are copied here and again by call, so a and b can change just through the
    // records they share with those copies. That shows the swap exchanges the held values, not the
    // handles.
    args_type args{a, b};
    call(swap_fn, args);
    EXPECT_EQ(a.to_string(), "x");
    EXPECT_EQ(b.to_string(), "1");

    // member functions: the object first, const or modifiable.
    any obj = any::make<object>();
    EXPECT_EQ(outcome(qx::make_cni(&object::bump, false), {obj}), "null");
    EXPECT_EQ(obj.const_val<object>().n, 2);
    EXPECT_EQ(outcome(qx::make_cni(&object::plus, false), {obj, any::make<int>(5)}), "7");
}

TEST(CniAccess, RawVectorFunctionsAreCalledDirectly) {
    // A function that takes the argument vector itself is stored without a wrapper. Nothing checks
    // count or types, so a string, a null value and a number all go through and the size 3 comes
    // back.
    any fn = any::make_protect<callable>(callable{[](args_type& a) { return num(static_cast<std::int64_t>(a.size())); },
                                                  callable::foldable});
    EXPECT_EQ(outcome(fn, {str("a"), any(), num(3)}), "3");
    // The null target confirms that no wrapper is involved; arity_of can't be used on such a
    // value.
    EXPECT_EQ(fn.const_val<callable>().func.target<qx_impl::cni>(), nullptr);
}

// --- results ------------------------------------------------------------------------

TEST(CniResults, TypesAndMarks) {
    struct Case {
        const char* what;
        any fn;
        const char* type;
        const char* text;
    };
    // Without conversion rules, native integers keep their own type and don't become qx::numeric.
    // A void function gives a null pointer value, which is a real value and differs from an empty
    // handle.
    const Case cases[] = {
        {"void", qx::make_cni(nothing, false), "qx::pointer", "null"},
        {"numeric", qx::make_cni(add, false), "qx::numeric", "3"},
        {"bool", qx::make_cni([]() { return true; }, false), "qx::boolean", "true"},
        {"char", qx::make_cni([]() { return 'c'; }, false), "qx::char", "c"},
        {"int stays int", qx::make_cni([]() { return 4; }, false), "int", "4"},
        {"unsigned long long stays", qx::make_cni([]() { return 5ull; }, false), "unsigned long long", "5"},
        {"string", qx::make_cni([]() { return std::string("s"); }, false), "qx::string", "s"},
        {"array", qx::make_cni([]() { return qx::array_type{}; }, false), "qx::array", "{}"},
    };
    for (const Case& c : cases) {
        args_type args;
        // add is the one entry with two parameters; the others need an empty vector or the count
        // check would throw.
        if (c.fn.const_val<callable>().func.target<qx_impl::cni>()->argument_count() == 2) args = {num(1), num(2)};
        any r = call(c.fn, args);
        EXPECT_EQ(qx::type(r), c.type) << c.what;
        EXPECT_EQ(r.to_string(), c.text) << c.what;
        // The result is marked temporary even though a named variable now holds it, because the
        // mark belongs to the record and not to the handle.
        const record rec = record_of(r);
        EXPECT_EQ(rec.refcount, 1) << c.what;
        EXPECT_EQ(rec.level, 0) << c.what;
        EXPECT_TRUE(rec.temporary) << c.what;
    }
    // A native int result is not equal to the number of the same value.
    EXPECT_FALSE(call(cases[4].fn, {}) == num(4));
}

TEST(CniResults, ReferenceResultIsCopied) {
    any arg = num(7);
    // The explicit -> numeric& matters: a deduced return type would drop the reference, and the
    // test would no longer cover a reference result.
    any r = call(qx::make_cni([](numeric& n) -> numeric& { return n; }, false), {arg});
    // Writing to the result would also turn arg into 8 if the two shared a record.
    r.val<numeric>() = numeric(8);
    EXPECT_EQ(arg.to_string(), "7");
}

TEST(CniResults, AnyResults) {
    // An argument passed back is the caller's own record, marks untouched.
    any arg = any::make_constant<numeric>(1);
    any echoed = call(qx::make_cni([](const any& v) { return v; }, false), {arg});
    EXPECT_EQ(echoed.content, arg.content);
    // The two handles are arg and echoed; the vectors used during the call are gone by now.
    EXPECT_EQ(record_of(arg).refcount, 2);
    EXPECT_EQ(record_of(arg).level, 2);
    EXPECT_FALSE(record_of(arg).temporary);

    // A fresh constant held by nothing else becomes a plain temporary.
    any fresh = call(qx::make_cni([]() { return any::make_constant<numeric>(2); }, false), {});
    EXPECT_EQ(record_of(fresh).level, 0);
    EXPECT_TRUE(record_of(fresh).temporary);

    // An empty handle stays the null value, not the null pointer.
    any empty = call(qx::make_cni([]() { return any(); }, false), {});
    EXPECT_FALSE(empty.has_value());
}

// --- error routing ---------------------------------------------------------------------

struct Routed {
    // Static storage lets the handlers record texts without an object. What they leave stays until
    // the next clear, so each check must start from empty strings.
    static inline std::string lang;
    static inline std::string std_text;
    // The text is copied because the exception doesn't outlive its handling.
    static void on_lang(const qx::lang_error& e) { lang = e.message; }
    static void on_std(const std::exception& e) { std_text = e.what(); }
};

class CniRouting : public ::testing::Test {
protected:
    // Also called by hand between table rows, not just by the framework before each test.
    void SetUp() override {
        Routed::lang.clear();
        Routed::std_text.clear();
    }
    // The process context outlives the test. A handler left in place would swallow errors in later
    // tests, which would then see a null result in place of the exception they expect.
    void TearDown() override {
        qx::current_process->lang_error_handler = qx::process_context::qx_defalt_exception_handler;
        qx::current_process->std_exception_handler = qx::process_context::std_defalt_exception_handler;
    }
};

any thrower(int which) {
    // The result is declared numeric although each path throws, so a null pointer seen after a
    // handler returns can't be mistaken for an ordinary void result. which is captured by value
    // because the wrapped function outlives this call.
    return qx::make_cni(
        [which]() -> numeric {
            switch (which) {
                case 0: throw qx::lang_error("script level");
                case 1: throw qx::fatal_error("stop");
                case 2: throw std::out_of_range("deque");
                // An int is neither a lang_error nor a std::exception and stands for foreign
                // throws, which get a fixed text in place of their own.
                default: throw 42;
            }
        },
        false);
}

TEST_F(CniRouting, DefaultHandlers) {
    // A lang_error leaves the call with its type intact, so it can be caught as a script-level
    // error; the other three cases come out as forward_exception carrying a text.
    EXPECT_EQ(outcome(thrower(0), {}), "lang_error: script level");
    EXPECT_EQ(outcome(thrower(1), {}), "forward: Fatal Error: stop");
    EXPECT_EQ(outcome(thrower(2), {}), "forward: deque");
    EXPECT_EQ(outcome(thrower(3), {}), "forward: Fatal Error: CNI:Unrecognized exception.");
}

TEST_F(CniRouting, ReplacedHandlersThatReturn) {
    // Unlike the default ones, these handlers return, so the call has to carry on and produce a
    // value.
    qx::current_process->lang_error_handler = Routed::on_lang;
    qx::current_process->std_exception_handler = Routed::on_std;
    struct Case {
        any fn;
        args_type args;
        std::string lang;
        std::string std_text;
    };
    // Each row expects text in one handler and nothing in the other. Fatal errors, unknown throws,
    // failed checks and refused constants go to the std handler; just the lang_error reaches the
    // language one.
    const Case cases[] = {
        {thrower(0), {}, "script level", ""},
        {thrower(1), {}, "", "Fatal Error: stop"},
        {thrower(3), {}, "", "Fatal Error: CNI:Unrecognized exception."},
        {qx::make_cni(add, false), {num(1)}, "", "Runtime Error: Wrong size of the arguments. Expected 2, provided 1"},
        {qx::make_cni([](std::string&) {}, false), {any::make_constant<std::string>("")}, "", "Rondo Error:E000K"},
    };
    for (const Case& c : cases) {
        // Clears what the previous row recorded; otherwise an old text could satisfy this row or
        // break its check for an empty string.
        SetUp();
        // Uses call instead of outcome because the marks of the returned value are examined, not
        // just its text.
        any r = call(c.fn, c.args);
        EXPECT_EQ(Routed::lang, c.lang);
        EXPECT_EQ(Routed::std_text, c.std_text);
        // The call goes on with a plain null pointer that is not a temporary.
        EXPECT_EQ(qx::type(r), "qx::pointer");
        EXPECT_EQ(r.to_string(), "null");
        EXPECT_EQ(record_of(r).level, 0);
        EXPECT_FALSE(record_of(r).temporary);
    }
}

// --- declared conversions (module functions) -------------------------------------------------

TEST(CniConversions, NumbersAndNativeTypes) {
    using conv = qx::numeric_conversions;
    // The rules are given as a template argument and work on parameters and results; they leave
    // the parameter count as it was.
    any to_int = qx::make_cni<conv>([](int v) { return v; }, false);
    EXPECT_EQ(arity_of(to_int), 1u);
    struct Case {
        any fn;
        args_type args;
        const char* text;
        bool integer;
    };
    // Fractions are cut toward zero, so -3.9 gives -3. Wide integers keep their low 32 bits: 2^32
    // + 5 becomes 5. An unsigned result with all 64 bits set reads as -1 in the signed integer,
    // while -1 passed as a 32-bit unsigned int comes back as 2^32 - 1 = 4294967295. A double stays
    // non-integer even when its text is "7".
    const Case cases[] = {
        {to_int, {any::make<numeric>(3.9)}, "3", true},
        {to_int, {any::make<numeric>(-3.9)}, "-3", true},
        {to_int, {num((std::int64_t{1} << 32) + 5)}, "5", true},
        {to_int, {any::make<int>(9)}, "9", true},  // a native int passes unconverted
        {qx::make_cni<conv>([](double v) { return v; }, false), {num(7)}, "7", false},
        {qx::make_cni<conv>([]() { return ~0ull; }, false), {}, "-1", true},
        {qx::make_cni<conv>([](unsigned int v) { return v; }, false), {num(-1)}, "4294967295", true},
    };
    for (const Case& c : cases) {
        any r = call(c.fn, c.args);
        EXPECT_EQ(r.to_string(), c.text);
        // ASSERT stops the test here, because the next line reads the value as numeric. It also
        // shows that int results are converted, unlike in the table without rules.
        ASSERT_TRUE(r.is<numeric>());
        EXPECT_EQ(r.const_val<numeric>().is_integer, c.integer) << c.text;
    }
    // With a conversion rule the message names both the native type and the script type it can be
    // made from.
    EXPECT_EQ(outcome(qx::make_cni<conv>([](const numeric&, long) {}, false), {num(1), str("s")}),
              "forward: Runtime Error: Invalid Argument. At 2. Expected long, compatible with qx::numeric, provided "
              "qx::string");
}

// The general rule is empty, so just types with a specialization convert; long is the one that has
// it.
struct failing_conversions {
    template <class T>
    struct rule {};
};
template <>
struct failing_conversions::rule<long> {
    using script_type = numeric;
    // Throws for every number, so the argument passes the type check and fails in the conversion
    // step that follows.
    static long from_script(const numeric&) { throw std::range_error("no"); }
};

TEST(CniConversions, FailedConversion) {
    // The text "no" is dropped: the caller gets a fixed message with the position and both type
    // names.
    EXPECT_EQ(outcome(qx::make_cni<failing_conversions>([](long) {}, false), {num(1)}),
              "forward: Runtime Error: Type Conversion Failed. At 1. Expected long, provided qx::numeric");
}

}  // namespace

// A module object reached through the shared pointer that scripts hold.
struct session {
    // Running total that bump adds to and returns, so results depend on the order of calls.
    int n = 0;
    int bump(int by) { return n += by; }
};
// Inherits the numeric rules for other types, which is what lets the int parameter of bump accept
// script numbers. The specialization below replaces the rule for session.
struct session_conversions {
    template <class T>
    struct rule : qx::numeric_conversions::rule<T> {};
};
template <>
struct cni_test::session_conversions::rule<cni_test::session> {
    using script_type = std::shared_ptr<cni_test::session>;
    // Returning a reference makes the member function act on the shared object; a returned copy
    // would lose its changes. p must not be null, as it is dereferenced unchecked.
    static cni_test::session& from_script(const script_type& p) { return *p; }
};

namespace {

TEST(CniConversions, ObjectThroughSharedPointer) {
    any bump = qx::make_cni<cni_test::session_conversions>(&cni_test::session::bump, false);
    // The test keeps its own pointer so that it can look at the object without going through the
    // script handle.
    auto object = std::make_shared<cni_test::session>();
    any handle = any::make<std::shared_ptr<cni_test::session>>(object);
    EXPECT_EQ(outcome(bump, {handle, num(2)}), "2");
    // 3.5 is cut to 3 and added to the 2 left by the previous call, giving 5.
    EXPECT_EQ(outcome(bump, {handle, any::make<numeric>(3.5)}), "5");
    EXPECT_EQ(object->n, 5);
    // The second argument is acceptable here, so the report falls on the object at position 1. The
    // failed call must not reach bump.
    EXPECT_EQ(outcome(bump, {num(1), num(1)}),
              "forward: Runtime Error: Invalid Argument. At 1. Expected cni_test::session, compatible with "
              "std::shared_ptr<cni_test::session>, provided qx::numeric");
}

// --- member visitors --------------------------------------------------------------------

TEST(CniMemberVisitor, PairMembersShareTheElement) {
    any first = qx::make_member_visitor(&qx::pair_type::first);
    any second = qx::make_member_visitor(&qx::pair_type::second);
    EXPECT_EQ(first.const_val<callable>().kind, callable::property);
    EXPECT_EQ(first.content->protect_level, 1);

    any pair = any::make<qx::pair_type>(num(1), any::make<qx::array_type>());
    // This is another handle to the array and not a copy of it. It is taken before the count is
    // read, so it is already included in before.
    const any element = pair.const_val<qx::pair_type>().second;
    const std::int64_t before = element.content->refcount;
    any got = call(second, {pair});
    EXPECT_EQ(got.content, element.content);
    // Exactly one handle is added, got itself; those used for passing the pair don't touch the
    // element's count.
    EXPECT_EQ(element.content->refcount, before + 1);
    EXPECT_FALSE(got.content->is_rvalue);
    // The array is changed through the returned handle and then read through the pair, which
    // proves that both reach one record.
    got.val<qx::array_type>().push_back(num(5));
    EXPECT_EQ(pair.const_val<qx::pair_type>().second.to_string(), "{5}");
    EXPECT_EQ(call(first, {pair}).content, pair.const_val<qx::pair_type>().first.content);
}

TEST(CniMemberVisitor, GetAndSet) {
    any stored;
    // Both functions capture stored by reference, so set and get work on the same variable, and
    // the visitor must not be called after stored is gone.
    any visitor = any::make<qx_impl::member_visitor>(
        qx_impl::member_visitor{[&stored] { return stored; }, [&stored](const any& v) { stored = v; }});
    any get = qx::make_cni(&qx_impl::member_visitor::get, true);
    any set = qx::make_cni(&qx_impl::member_visitor::set, true);
    // set has to run before get, which reads back the 3 placed here.
    EXPECT_EQ(outcome(set, {visitor, num(3)}), "null");
    EXPECT_EQ(outcome(get, {visitor}), "3");
    // A default-made visitor passes the type check but has no functions inside, so the error
    // arises in the call itself.
    EXPECT_EQ(outcome(get, {any::make<qx_impl::member_visitor>()}), "forward: bad_function_call");
}

}  // namespace

}  // namespace cni_test
