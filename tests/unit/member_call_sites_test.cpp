// A member call site remembers the method it found (the receiver's holder type,
// the table and slot, the callable) and calls a built-in method straight from
// its arguments. Each case repeats one site several times, so that the later
// calls take the remembered method, and must leave what the general lookup
// and call leave (the switch for tests turns the memory off): the answers,
// the error text and position, the effects and the marks on the values.
// Structures' member functions are found by the instance's layout, which
// instances of another struct with the same names in the same order share.
#include <gtest/gtest.h>

#include <string>

#include "runtime/layout.h"
#include "statement/compiled/forms.h"
#include "statement/struct_ns/member_call.h"
#include "support/snippet_run.h"

namespace member_call_sites_test {

namespace {

using namespace qx;

const char* const program = R"(var log = ""
struct counter
    var value = 0
    var stored = [](x) -> x * 2
    function bump(step)
        value += step
        return value
    end
    function empty()
        return "counter"
    end
end
struct twin
    var value = 0
    var stored = null
    var bump = [](x) -> x + 200
    var empty = [](...args) -> "twin"
end
struct lookalike
    var bump = [](x) -> x + 100
    var empty = [](...args) -> "lookalike"
end
struct animal
    var legs = 4
    var conv = to_string
    function sound()
        return "..."
    end
    function describe(tag)
        log += tag
        return tag + to_string(legs) + this.sound()
    end
    function five(a, b, c, d, e)
        return a + b * c - d * e
    end
    function six(a, b, c, d, e, f)
        return a + b + c + d + e + f
    end
    function packed(...xs)
        return xs.size
    end
    function grow(n)
        legs += n
        return this
    end
end
class bird extends animal
    var wings = 2
    function sound() override
        return "tweet"
    end
end
class mortal extends bird
    function finalize()
        log += "f"
    end
end
var c = new counter
var h = new lookalike
var an = new animal
var bd = new bird
var s = "a,b, c "
var arr = {3, 1, 2}
var map = {"k": 1}.to_hash_map()
constant fixed = {"own": 4}.to_hash_map()
var named = {"size": 1, "own": 3}.to_hash_map()
var set = {1, 2}.to_hash_set()
var lst = {1, 2}.to_list()
function bump_each(list)
    var text = ""
    foreach o in list
        text += to_string(o.bump(1)) + ","
    end
    return text
end
function repeat(o, f)
    var text = ""
    for i = 0, i < 3, ++i
        text += to_string(f(o)) + ";"
    end
    return text
end
)";

std::string outcome(const std::string& source) {
    return qx_test::run_snippet(
        program, source, false,
        [](runtime_type& rt, const expr_tree& tree) { return rt.parse_expr(tree.root).to_string(); },
        [](domain_manager& scopes, std::ostream& os) {
            os << "; log " << scopes.get_var("log").to_string();
            // Maps by their entries' count: their order of entries varies.
            for (const char* name : {"c", "s", "arr", "lst"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
            for (const char* name : {"map", "fixed", "named"})
                os << "; " << name << " " << scopes.get_var(name).const_val<hash_map_type>().size() << " "
                   << qx_test::marks(scopes.get_var(name));
        });
}

// Each is the body of a lambda called three times on the receiver: one call
// site, met again and again. The lists meet several receiver types at a site.
const char* const cases[] = {
    // the built-in methods the programs use
    "repeat(s, [](o) -> o.split({','}))",
    "repeat(s, [](o) -> o.split({',', ' '}).size)",
    "repeat(s, [](o) -> o.trim())",
    "repeat(s, [](o) -> o.find(\",\", 2))",
    "repeat(s, [](o) -> o.substr(o.find(\"b\", 0), -1))",
    "repeat(\"12.5\", [](o) -> o.to_number())",
    "repeat(map, [](o) -> o.exist(\"k\"))",
    "repeat(map, [](o) -> o.at(\"k\") += 1)",
    "repeat(map, [](o) -> o.insert(to_string(o.size), 1))",
    "repeat(map, [](o) -> o.values())",
    "repeat(arr, [](o) -> o.push_back(o.size))",
    "repeat(arr, [](o) -> o.pop_back())",
    "repeat(arr, [](o) -> o.at(0))",
    "repeat(set, [](o) -> o.exist(2))",
    "repeat(lst, [](o) -> o.push_front(0))",
    "repeat(s, [](o) -> o.append(\"x\"))",
    // a receiver whose type changes at the site
    "repeat({\"\", {}, map, set, \"x\", {1}}, [](l) -> {l[0].empty(), l[1].empty(), l[2].empty()})",
    "repeat({c, h, \"\", {1}, c, set}, [](l) -> {l[0].empty(), l[1].empty(), l[2].empty(), l[4].empty()})",
    // a member function against a data member holding a function
    "repeat({c, h}, [](l) -> {l[0].bump(1), l[1].bump(1), l[0].stored(2)})",
    // a map whose keys name members: members win, other names read entries
    "repeat(named, [](o) -> o.exist(\"own\"))",
    "repeat(named, [](o) -> o.own)",
    // arguments that change the receiver or what the site's name holds
    "repeat(s, [](o) -> o.substr((o = \"xyz\").size - 2, 1))",
    "repeat(arr, [](o) -> o.at((o = {9, 8}).size - 1))",
    // errors at a site that ran before: count, types, constants, unknown names
    "repeat({\"abc\", \"c\", 0, \"abc\", 1, 0}, [](l) -> {l[0].find(l[1], l[2]), l[3].find(l[4], l[5])})",
    "repeat({\"abc\", \"c\", 0, \"abc\", \"c\", \"x\"}, [](l) -> {l[0].find(l[1], l[2]), l[3].find(l[4], l[5])})",
    "repeat({\"abc\", \"abc\"}, [](l) -> {l[0].substr(1, 1), l[1].substr(1)})",
    "repeat({map, fixed}, [](l) -> {l[0].insert(\"z\", 1), l[1].insert(\"z\", 1)})",
    "repeat({map, map}, [](l) -> {l[0].at(\"k\"), l[1].at(\"missing\")})",
    "repeat({\"abc\", {1}}, [](l) -> {l[0].find(\"b\", 0), l[1].find(\"b\", 0)})",
    "repeat({c, \"abc\"}, [](l) -> {l[0].bump(1), l[1].bump(1)})",
    "repeat({set, set}, [](l) -> {l[0].exist(1), l[1].merge(l[1])})",
    "repeat({s, s}, [](l) -> {l[0].size, l[1].size()})",
    // properties read through their direct routines: several receiver types at
    // one site, an empty receiver, a constant one, a map with a key of that name
    "repeat({s, arr, map, lst, set, \"\", {}}, [](l) -> {l[0].size, l[1].size, l[2].size, l[3].size, l[4].size, "
    "l[5].size, l[6].size})",
    "repeat({arr, lst}, [](l) -> {l[0].front, l[0].back, l[1].front, l[1].back})",
    "repeat({{7}, {}}, [](l) -> {l[0].back, l[1].back})",
    "repeat({{7}, {}}, [](l) -> {l[0].front, l[1].front})",
    "repeat(fixed, [](o) -> o.size)",
    "repeat(named, [](o) -> o.size)",
    "repeat(arr, [](o) -> o.begin.data + o.size)",
    "repeat(arr, [](o) -> {o.back += 1, o.back})",
    "repeat({s, c}, [](l) -> {l[0].size, l[1].size})",
    // member functions of instances: several instances and kinds of member at
    // one site, new instances each pass, a pointer, an argument that rebinds
    // the receiver, an instance made constant
    "repeat({c, new counter, h, c}, [](l) -> {l[0].bump(1), l[1].bump(2), l[2].bump(3), l[3].empty()})",
    "repeat(c, [](o) -> (new counter).bump(o.bump(1)))",
    "repeat(&c, [](p) -> p->bump(1) + p->empty().size)",
    "repeat(c, [](o) -> o.bump((o = new counter).bump(5)))",
    "repeat(c, [](o) -> o.bump(o.empty().size) + o.stored(o.value))",
    "repeat(new counter, [](o) -> {o.bump(1), o.bump, o.empty()})",
    "repeat({c, new lookalike, fixed}, [](l) -> {l[0].bump(1), l[1].bump(1), l[2].bump(1)})",
    // member functions: inherited and overridden, calling others through this,
    // five and six arguments, packed ones, an array expanded, the instance
    // returned, a member holding a native or a lambda, new instances with a
    // finalizer, arguments evaluated in order, wrong counts
    "repeat({an, bd, an, bd}, [](l) -> {l[0].describe(\"a\"), l[1].describe(\"b\"), l[3].sound(), l[1].sound()})",
    "repeat(bd, [](o) -> o.parent.describe(\"p\") + o.describe(o.sound()))",
    "repeat(an, [](o) -> {o.five(1, 2, 3, 4, 5), o.six(1, 2, 3, 4, 5, 6), o.packed(), o.packed(1, 2)})",
    "repeat(an, [](o) -> o.packed(arr...) + o.six(1, 2, 3, arr...))",
    "repeat(an, [](o) -> o.grow(1).grow(2).legs)",
    "repeat(an, [](o) -> {o.conv(12), c.stored(3), h.bump(1)})",
    "repeat(an, [](o) -> (new mortal).describe((new mortal).sound()) + log)",
    "repeat({an, bd}, [](l) -> l[0].five(l[1].grow(1).legs, (log += \"x\").size, 1, 1, 1))",
    "repeat({an, an}, [](l) -> {l[0].sound(), l[1].sound(1)})",
    "repeat({an, an}, [](l) -> {l[0].five(1, 2, 3, 4, 5), l[1].five(1, 2, 3, 4)})",
    "repeat(an, [](o) -> o.describe())",
    "repeat({an, \"s\", bd}, [](l) -> {l[0].sound(), l[2].sound(), l[1].sound()})",
    "repeat(&bd, [](p) -> p->describe(\"q\") + p->sound())",
    // one site meeting a member function and data members holding a lambda
    "repeat({c, h, c, h}, [](l) -> bump_each(l))",
    "repeat({c, new twin, c, new twin}, [](l) -> bump_each(l))",
    // arguments of each kind at sites met again: a constant, a name, an
    // operator, an element, a property, a text, a call; one that fails later
    "repeat(c, [](o) -> {o.bump(7), o.bump(o.value), o.bump(o.value % 7), o.bump(arr[0]), o.bump(s.size), "
    "o.bump(\"xy\".size), o.bump(o.bump(1))})",
    "repeat(c, [](o) -> {o.bump({1, 1}[-1 - o.value]), o.value})",
};

TEST(MemberCallSites, RememberedMethodsAgreeWithTheGeneralLookup) {
    for (const char* c : cases) {
        const std::string cached = outcome(c);
        set_member_layouts_off(true);
        const std::string general = outcome(c);
        set_member_layouts_off(false);
        EXPECT_EQ(cached, general) << c;
    }
}

// A call through a member takes the site's own handler, except in the
// reference runs, where the operator's general handler serves, and at a site
// that met another receiver than an instance.
TEST(MemberCallSites, SitesTakeTheirHandlerWhereFastFormsAreOn) {
    auto decoded = [](const char* source, bool walk) {
        compiled::force_tree_walk(walk);
        const std::string o = qx_test::run_snippet(
            program, source, false,
            [](runtime_type& rt, const expr_tree& tree) {
                std::string text;
                for (int i = 0; i < 3; ++i) text += rt.parse_expr(tree.root).to_string() + ",";
                return text + (is_member_call_site(tree.root) ? "site" : "general");
            },
            [](domain_manager&, std::ostream&) {});
        compiled::force_tree_walk(false);
        return o;
    };
    EXPECT_EQ(decoded("c.bump(2)", false), "2,4,6,site");
    EXPECT_EQ(decoded("c.bump(2)", true), "2,4,6,general");
    // A site that meets anything but an instance is general from then on.
    EXPECT_EQ(decoded("s.trim()", false), "a,b, c,a,b, c,a,b, c,general");
    EXPECT_EQ(decoded("{c, s}[to_integer(c.bump(1) > 1)].empty()", false), "counter,false,false,general");
    EXPECT_EQ(decoded("an.five(1, 2, 3, 4, 5)", false), "-13,-13,-13,site");
}

// The table means what it says: the calls ran and the errors are the ones meant.
TEST(MemberCallSites, TheTableReachesTheCallsAndTheErrors) {
    auto answer = [](const char* c) {
        const std::string o = outcome(c);
        return o.substr(0, o.find("; log"));
    };
    auto has = [&](const char* c, const char* text) { return answer(c).find(text) != std::string::npos; };
    EXPECT_EQ(answer(cases[0]), "{a, b,  c };{a, b,  c };{a, b,  c };");
    EXPECT_EQ(answer(cases[10]), "null;null;null;");
    EXPECT_TRUE(has(cases[23], "Runtime Error: Invalid Argument. At 2. Expected std::__cxx11::basic_string"));
    EXPECT_TRUE(has(cases[25], "Runtime Error: Wrong size of the arguments. Expected 3, provided 2"));
    EXPECT_EQ(answer(cases[32]), "{7, 3, 1, 2, 2, 0, 0};{7, 3, 1, 2, 2, 0, 0};{7, 3, 1, 2, 2, 0, 0};");
    EXPECT_EQ(answer(cases[33]), "{3, 2, 1, 2};{3, 2, 1, 2};{3, 2, 1, 2};");
    EXPECT_EQ(answer(cases[34]), "lang_error: Call back() on empty array.");
    EXPECT_EQ(answer(cases[35]), "lang_error: Call front() on empty array.");
    EXPECT_EQ(answer(cases[37]), "2;2;2;");
    EXPECT_EQ(answer(cases[39]), "{3, 3};{4, 4};{5, 5};");  // the element itself, shared
    EXPECT_TRUE(has(cases[40], "Struct \"counter\" have no member called \"size\"."));
    const std::size_t m = 48;  // the member function rows
    EXPECT_EQ(answer(cases[m]), "{a4..., b4tweet, tweet, tweet};{a4..., b4tweet, tweet, tweet};"
                                "{a4..., b4tweet, tweet, tweet};");
    EXPECT_EQ(answer(cases[m + 2]), "{-13, 21, 0, 2};{-13, 21, 0, 2};{-13, 21, 0, 2};");
    EXPECT_EQ(answer(cases[m + 3]), "15;15;15;");
    EXPECT_EQ(answer(cases[m + 4]), "7;10;13;");
    EXPECT_TRUE(has(cases[m + 8], "Wrong size of arguments. Expected 1, provided 2"));
    EXPECT_TRUE(has(cases[m + 9], "Wrong size of arguments. Expected 6, provided 5"));
    EXPECT_TRUE(has(cases[m + 10], "Wrong size of arguments. Expected 2, provided 1"));
    EXPECT_EQ(answer(cases[m + 6]), "tweet4tweetftweetf;tweet4tweetftweetfftweetf;tweet4tweetftweetfftweetfftweetf;");
    EXPECT_TRUE(has(cases[m + 11], "Use of undefined variable \"sound\"."));
    EXPECT_EQ(answer(cases[m + 13]), "1,101,1,101,;2,101,2,101,;3,101,3,101,;");
    // twin has counter's names in counter's order: the same layout, with lambdas
    EXPECT_EQ(answer(cases[m + 14]), "1,201,1,201,;2,201,2,201,;3,201,3,201,;");
    EXPECT_EQ(answer(cases[m + 15]), "{7, 14, 14, 17, 24, 26, 54};{61, 122, 125, 128, 135, 137, 276};"
                                     "{283, 566, 572, 575, 582, 584, 1170};");
    EXPECT_TRUE(has(cases[m + 16], "Runtime Error: Out of range."));
}

}  // namespace

}  // namespace member_call_sites_test
