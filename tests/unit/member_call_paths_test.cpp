// A call through a member, a.name(arguments), runs the member function without
// first making the bound method value that reading a.name gives. It must give
// what reading the member and calling that value gives: the result or the error
// text, the effects of the script code it runs (and their order) and the marks
// left on the values. Every call below runs both ways, each in a fresh program,
// and the direct call once more with member layouts off, where the general
// lookup and call serve.
#include <gtest/gtest.h>

#include <string>

#include "runtime/layout.h"
#include "support/snippet_run.h"

namespace member_call_paths_test {

namespace {

using namespace qx;

// mark(v) logs v and gives it back; a counter logs its calls and its finalizer.
const char* const program = R"(var log = ""
function mark(v)
    log += to_string(v)
    return v
end
struct counter
    var value = 0
    var plain = 5
    var stored = [](x) -> x * 2
    function bump(step)
        log += "b"
        value += step
        return value
    end
    function add_all(...items)
        return items.size
    end
    function finalize()
        log += "f"
    end
end
var c = new counter
var d = new counter
var s = "abc"
var arr = {3, 1, 2}
var map = {"k": 1}
constant k = "xyz"
var nul = null
var named = {"size": 1, "at": 2, "own": 3}.to_hash_map()
constant fixed = {"own": 4}.to_hash_map()
var set = {1, 2}.to_hash_set()
)";

std::string outcome(const std::string& source, bool optimize) {
    return qx_test::run_snippet(
        program, source, optimize,
        [](runtime_type& rt, const expr_tree& tree) { return rt.parse_expr(tree.root).to_string(); },
        [](domain_manager& scopes, std::ostream& os) {
            os << "; log " << scopes.get_var("log").to_string();
            for (const char* name : {"c", "d", "s", "arr", "k", "named", "fixed"})
                os << "; " << name << " " << qx_test::marks(scopes.get_var(name));
            os << "; c.value " << scopes.get_var("c").to_string().size();
        });
}

struct call_case {
    const char* object;
    const char* member;
    const char* arguments;
    const char* answer;  // the outcome's first part, to know the table means what it says
};

const call_case cases[] = {
    // member functions of structures, and members that are other values
    {"c", "bump", "2", "2"},
    {"c", "bump", "mark(1) + mark(2)", "3"},
    {"c", "add_all", "1, 2, 3", "3"},
    {"c", "add_all", "mark(1), mark(2), c.bump(mark(3))", "3"},
    {"d", "bump", "mark(c.add_all(mark(4), c, d))", "3"},
    {"k", "size", "", "Runtime Error: Unsupported operator operations(Fcall)."},
    {"c", "stored", "21", "42"},
    {"c", "plain", "1", "Runtime Error: Unsupported operator operations(Fcall)."},
    {"c", "missing", "1", "Runtime Error: Struct \"counter\" have no member called \"missing\"."},
    {"c", "bump", "", "Runtime Error: Wrong size of arguments. Expected 2, provided 1"},
    {"c", "bump", "1, 2", "Runtime Error: Wrong size of arguments. Expected 2, provided 3"},
    {"k", "substr", "0, 1", "x"},
    {"(new counter)", "bump", "7", "7"},
    {"mark(c)", "bump", "mark(1)", "1"},
    // the object is taken before the arguments run, even when they rebind it
    {"d", "bump", "d = 5", "File \"<Unknown>\", line 12: Runtime Error: Use of undefined variable \"value\".\n>\tvalue += step\n"},
    {"d", "bump", "(d := c).value + 1", "1"},
    {"c", "bump", "c.bump(1)", "2"},
    // built-in types and namespaces
    {"s", "substr", "1, 1", "b"},
    {"s", "size", "", "Runtime Error: Unsupported operator operations(Fcall)."},
    {"s", "nothing", "", "Runtime Error: Use of undefined variable \"nothing\"."},
    {"arr", "push_back", "mark(4)", "null"},
    {"arr", "at", "1", "1"},
    {"map", "size", "", "Runtime Error: Unsupported operator operations(Fcall)."},
    {"nul", "bump", "1", "Runtime Error: Target type \"qx::pointer\" doesn't have extension field."},
    {"runtime", "exception", "\"x\"", "[qx::exception]"},
    {"undefined_name", "bump", "mark(1)", "Runtime Error: Use of undefined variable \"undefined_name\"."},
    // a map whose keys name members: the member wins, other names read the entry
    {"named", "at", "\"own\"", "3"},
    {"named", "size", "", "Runtime Error: Unsupported operator operations(Fcall)."},
    {"named", "own", "", "Runtime Error: Unsupported operator operations(Fcall)."},
    {"named", "missing", "", "Runtime Error: Key \"missing\" does not exist."},
    {"named", "insert", "mark(\"k\"), mark(5)", "null"},
    // constant receivers
    {"fixed", "exist", "\"own\"", "Rondo Error:E000K"},
    {"fixed", "at", "mark(\"own\")", "Rondo Error:E000K"},
    {"fixed", "keys", "", "{own}"},
    // scope tags, type values and namespaces
    {"global", "mark", "7", "7"},
    {"local", "s", "", "Runtime Error: Unsupported operator operations(Fcall)."},
    {"hash_map", "size", "named", "3"},
    {"string", "substr", "s, 0, 2", "ab"},
    {"set", "merge", "set", "Runtime Error: Cannot call regular function as member function."},
    // the native checks: count first, then the types from the last argument
    {"s", "substr", "1", "Runtime Error: Wrong size of the arguments. Expected 3, provided 2"},
    {"s", "substr", "\"a\", \"b\"", "Runtime Error: Invalid Argument. At 3. Expected qx::numeric, provided qx::string"},
    {"s", "substr", "\"a\", 1", "Runtime Error: Invalid Argument. At 2. Expected qx::numeric, provided qx::string"},
    {"arr", "push_back", "", "Runtime Error: Wrong size of the arguments. Expected 2, provided 1"},
    {"named", "insert", "mark(1)", "Runtime Error: Wrong size of the arguments. Expected 3, provided 2"},
    {"k", "find", "1, 0", "Runtime Error: Invalid Argument. At 2. Expected std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >, provided qx::numeric"},
};

TEST(MemberCallPaths, CallThroughAMemberAgreesWithReadingItFirst) {
    for (bool optimize : {false, true}) {
        for (const call_case& c : cases) {
            const std::string member = std::string(c.object) + "." + c.member;
            const std::string direct = member + "(" + c.arguments + ")";
            const std::string general = "(" + member + ")(" + c.arguments + ")";
            const std::string want = outcome(general, optimize);
            EXPECT_EQ(outcome(direct, optimize), want) << direct << (optimize ? " (optimized)" : "");
            // And what the general lookup and call give (member layouts off).
            set_member_layouts_off(true);
            const std::string general_direct = outcome(direct, optimize);
            set_member_layouts_off(false);
            EXPECT_EQ(general_direct, want) << direct << " (layouts off)" << (optimize ? " (optimized)" : "");
            EXPECT_EQ(want.substr(0, want.find(';')), c.answer) << direct;
        }
    }
}

}  // namespace

}  // namespace member_call_paths_test
