// The call routines of script functions: whatever way a call ends, the value
// stack, the call-name stack, the scope stack and the loop-control flags are
// back where they were before it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "statement/function/function.h"

namespace call_routines_test {

namespace {

using namespace qx;

// What a native probe saw while script functions were running.
struct sighting {
    std::size_t values;
    std::vector<std::string> names;
    std::size_t scopes;
};

// The declaration texts of the calls in progress, oldest first.
std::vector<std::string> call_names() {
    std::vector<std::string> names;
    for (const call_record& r : current_process->frames) names.push_back(*r.name);
    return names;
}

class program {
public:
    explicit program(const std::string& text) : ctx(create_context({})) {
        instance_type& inst = *ctx->instance;
        inst.scopes.add_var_no_return("probe", any::make_protect<callable>(callable{
                                                   [this](args_type&) {
                                                       seen.push_back({current_process->frames.size(),
                                                                       call_names(),
                                                                       ctx->instance->scopes.active().size()});
                                                       return any();
                                                   },
                                                   callable::plain}));
        inst.scopes.add_var_no_return("error", any::make_protect<callable>(callable{
                                                   [](args_type& a) {
                                                       return any::make<lang_error>(a.at(0).to_string());
                                                   },
                                                   callable::plain}));
        std::istringstream in(text);
        inst.compile(in);
    }
    ~program() { collect_garbage(ctx); }

    // Runs the program; the error text, or "" when it ended normally.
    std::string run() {
        try {
            ctx->instance->interpret();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    std::string text_of(const char* name) { return ctx->instance->scopes.get_var(name).to_string(); }

    // The stacks and flags as they are before the first call and after the last.
    void expect_at_rest() {
        EXPECT_EQ(current_process->frames.size(), 0u);
        EXPECT_EQ(ctx->instance->scopes.active().size(), 1u);
        EXPECT_FALSE(ctx->instance->return_flag);
        EXPECT_FALSE(ctx->instance->break_flag);
        EXPECT_FALSE(ctx->instance->continue_flag);
    }

    std::shared_ptr<context_type> ctx;
    std::vector<sighting> seen;
};

// The first line of an error text (positioned errors add the source line).
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

struct exit_case {
    const char* name;
    const char* script;
    const char* error;  // first line of the error text, "" for a normal end
    const char* result;  // text of r after the run, nullptr when not checked
};

const exit_case exits[] = {
    {"normal end", "function f(a)\n var x = a\n probe()\nend\nvar r = f(1)\n", "", "null"},
    {"return from a nested loop",
     "function f(n)\n while true\n  foreach i in range(10)\n   if i == n\n    return i\n   end\n  end\n end\nend\n"
     "var r = f(3)\n",
     "", "3"},
    {"runtime error three calls deep",
     "function a()\n return nothing + 1\nend\nfunction b()\n return a()\nend\nfunction c()\n return b()\nend\n"
     "var r = 0\nc()\n",
     "File \"<Unknown>\", line 2: Runtime Error: Use of undefined variable \"nothing\".", nullptr},
    {"script exception caught above the calls",
     "function a()\n throw error(\"boom\")\nend\nfunction b()\n block\n  a()\n end\nend\nvar r = 0\n"
     "try\n b()\ncatch e\n r = e\nend\n",
     "", nullptr},
    {"script exception not caught", "function a()\n throw error(\"boom\")\nend\nvar r = 0\na()\n",
     "Fatal Error: Uncaught exception: boom", "0"},
    {"break in a function called from a loop",
     "function f()\n break\n return 7\nend\nvar r = 0\nwhile r < 3\n r += 1\n f()\nend\n", "", "3"},
    {"continue in a function called from a loop",
     "function f()\n if true\n  continue\n end\n return 7\nend\nvar r = 0\nloop\n r += 1\n f()\n if r == 4\n  break\n"
     " end\nend\n",
     "", "4"},
    {"wrong argument count", "function f(a, b)\n return a\nend\nvar r = 0\nr = f(1, 2, 3)\n",
     "File \"<Unknown>\", line 5: Runtime Error: Wrong size of arguments. Expected 2, provided 3", "0"},
    {"lambda with a wrong argument count", "var g = [](a) -> a\nvar r = 0\nr = g()\n",
     "File \"<Unknown>\", line 3: Runtime Error: Wrong size of arguments. Expected 1, provided 0", "0"},
    {"parameterless lambda given an argument", "var g = []() -> 1\nvar r = 0\nr = g(5)\n",
     "File \"<Unknown>\", line 3: Runtime Error: Wrong size of arguments. Expected none, provided 1", "0"},
    // The function comes in as a parameter: a name found in the innermost scope keeps
    // each level's lookup short, so the test reaches the limit quickly.
    {"unbounded recursion", "function f(g, n)\n return g(g, n + 1)\nend\nvar r = 0\nf(f, 0)\n",
     "File \"<Unknown>\", line 2: Runtime Error: Stack overflow.", "0"},
    {"return outside a function", "var r = 1\nreturn 5\n",
     "File \"<Unknown>\", line 2: Runtime Error: Return outside function.", "1"},
    {"error in a lambda body", "var g = [](a) -> a + nothing\nvar r = 0\nr = g(1)\n",
     "File \"<Unknown>\", line 1: Runtime Error: Use of undefined variable \"nothing\".", "0"},
};

class call_exit : public ::testing::TestWithParam<exit_case> {};

TEST_P(call_exit, leaves_stacks_scopes_and_flags_as_they_were) {
    const exit_case& c = GetParam();
    program p(c.script);
    p.expect_at_rest();
    EXPECT_EQ(first_line(p.run()), c.error);
    p.expect_at_rest();
    if (c.result) {
        EXPECT_EQ(p.text_of("r"), c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(every_way_out, call_exit, ::testing::ValuesIn(exits),
                         [](const ::testing::TestParamInfo<exit_case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

TEST(call_routines, frames_nest_with_their_declarations) {
    program p(
        "struct S\n function m(...rest)\n  probe()\n end\nend\n"
        "function outer(x)\n inner()\nend\n"
        "function inner()\n var s = new S\n s.m(1, 2)\n probe()\nend\n"
        "outer(0)\n");
    EXPECT_EQ(p.run(), "");
    ASSERT_EQ(p.seen.size(), 2u);
    EXPECT_EQ(p.seen[0].values, 3u);
    EXPECT_EQ(p.seen[0].names,
              (std::vector<std::string>{"function outer(x)", "function inner()", "function m(this, ...rest)"}));
    EXPECT_EQ(p.seen[1].values, 2u);
    EXPECT_EQ(p.seen[1].names, (std::vector<std::string>{"function outer(x)", "function inner()"}));
    // The global scope and one scope per call in progress.
    EXPECT_EQ(p.seen[1].scopes, 3u);
    p.expect_at_rest();
}

TEST(call_routines, return_gives_the_callers_record_itself) {
    program p("var a = {1, 2}\nfunction f()\n return a\nend\nvar b = 0\nlink b = f()\nb[0] = 9\nvar r = a[0]\n");
    EXPECT_EQ(p.run(), "");
    EXPECT_EQ(p.text_of("r"), "9");
}

TEST(call_routines, variadic_binding) {
    program p(
        "function count(...xs)\n return xs\nend\n"
        "var n0 = count()\nvar n3 = count(1, 2, 3)\n"
        "var plain = [](...xs) -> xs\nvar n2 = plain(1, 2)\n"
        "var with_self = [](...xs) -> {self, xs}\nvar s = with_self(5, 6)\n");
    EXPECT_EQ(p.run(), "");
    EXPECT_EQ(p.text_of("n0"), "{}");
    EXPECT_EQ(p.text_of("n3"), "{1, 2, 3}");
    // Without self in its body, a variadic lambda packs every argument; with it,
    // self is the object it was reached through (none here) and the rest is packed.
    EXPECT_EQ(p.text_of("n2"), "{1, 2}");
    EXPECT_EQ(p.text_of("s"), "{Null, {5, 6}}");
    p.expect_at_rest();
}

TEST(call_routines, add_reserve_var_rewrites_parameters_and_declaration) {
    const struct {
        std::vector<std::string> args;
        const char* decl;
        bool vargs;
        const char* expected;
    } cases[] = {
        {{"a", "b"}, "function f(a, b)", false, "function f(this, a, b)"},
        {{}, "function g()", false, "function g(this)"},
        {{"rest"}, "function h(rest)", true, "function h(this, ...rest)"},
        {{"x"}, "function k(x) override", false, "function k(this, x) override"},
    };
    for (const auto& c : cases) {
        function f(nullptr, c.decl, nullptr, c.vargs, false, c.args, {});
        f.add_reserve_var("this", true);
        EXPECT_EQ(f.mDecl, c.expected);
        EXPECT_TRUE(f.mIsMember);
        EXPECT_EQ(f.mArgs.size(), c.vargs ? c.args.size() : c.args.size() + 1);
    }
    function clash(nullptr, "function f(this)", nullptr, false, false, {"this"}, {});
    EXPECT_THROW(clash.add_reserve_var("this", true), runtime_error);
}

TEST(call_routines, routine_follows_flags_and_parameters) {
    EXPECT_EQ(function::choose(true, false, false), &function::call_vv);
    EXPECT_EQ(function::choose(true, true, true), &function::call_vv);
    EXPECT_EQ(function::choose(false, false, true), &function::call_rr);
    EXPECT_EQ(function::choose(false, true, true), &function::call_el);
    EXPECT_EQ(function::choose(false, true, false), &function::call_rl);
}

}  // namespace

}  // namespace call_routines_test
