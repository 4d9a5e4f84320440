// Running a program compiled and by the tree walk, and comparing what each
// leaves: the prelude makes a value of each kind (integer, float, -0, NaN,
// boolean, string) plain, linked, constant and moved, and outcome() reports
// the error that ended the run, with its position, and every variable of the
// prelude: its text, a float's exact bits, its mark, its protection level and
// which variables share a record.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "runtime/layout.h"
#include "statement/compiled/forms.h"
#include "statement/statement.h"
#include "type_ext/create_context.h"

namespace qx_test::compiled_both_ways {

using namespace qx;

inline const char* const prelude = R"(var i = 7
var f = 2.5
var z = -0.0
var nan = 0.0 / 0.0
var big = 9223372036854775807
var b = true
var s = "abc"
constant ci = 4
constant cf = 1.5
var li = 1
link ll = li
var mv = 3
move(mv)
var arr = {1, 2.5, true, "t", -0.0}
constant carr = {1, 2}
var t = 0
var u = 0.0
var flag = false
var empty = {}
var marr = {1, 2}
move(marr)
)";

inline const char* const names[] = {"i", "f", "z", "nan", "big", "b", "s", "ci", "cf", "li", "ll", "mv", "arr", "carr",
                             "t", "u", "flag", "empty", "marr"};

inline std::string describe(const any& v) {
    if (!v.content) return "null value";
    std::ostringstream os;
    os << v.type_name() << " " << v.to_string();
    if (v.is<numeric>() && !v.unsafe_val<numeric>().is_integer) {
        unsigned char bytes[10];
        const long double x = v.unsafe_val<numeric>().value.f;
        std::memcpy(bytes, &x, sizeof bytes);
        os << " bits";
        for (unsigned char c : bytes) os << std::hex << std::setw(2) << std::setfill('0') << int(c);
        os << std::dec;
    }
    if (v.is<array_type>())
        for (const any& e : v.unsafe_val<array_type>()) os << " [" << describe(e) << "]";
    os << " mark " << v.content->is_rvalue << " level " << v.content->protect_level;
    return os.str();
}

// Compiles and runs a program in ctx, writing "ran" or the error that ended it.
inline void run_program(context_type& ctx, const std::string& text, std::ostream& os) {
    try {
        std::istringstream in(text);
        ctx.instance->compile(in);
        ctx.instance->interpret();
        os << "ran\n";
    } catch (const std::exception& e) {
        os << e.what() << "\n";
    } catch (const lang_error& e) {
        os << "lang_error " << e.message << "\n";
    }
}

inline std::string outcome(const std::string& text, bool tree_walk) {
    compiled::force_tree_walk(tree_walk);
    std::shared_ptr<context_type> ctx = create_context({});
    std::ostringstream os;
    run_program(*ctx, text, os);
    compiled::force_tree_walk(false);
    domain_manager& scopes = ctx->instance->scopes;
    const any* seen[std::size(names)] = {};
    for (std::size_t k = 0; k < std::size(names); ++k) {
        const any& v = scopes.get_var(names[k]);
        seen[k] = &v;
        os << names[k] << ": " << describe(v);
        for (std::size_t j = 0; j < k; ++j)
            if (v.content && seen[j]->content == v.content) os << " shares " << names[j];
        os << "\n";
    }
    collect_garbage(ctx);
    return os.str();
}

// The reference run of a text: the tree walk with the operators' own handlers
// (names looked up by name, member calls and reads without the layouts).
inline std::string reference_outcome(const std::string& text) {
    set_member_layouts_off(true);
    std::string r = outcome(text, true);
    set_member_layouts_off(false);
    return r;
}

struct body_case {
    const char* name;
    const char* body;
};

// A body run once and three times in a loop, after the prelude, both ways.
inline void compare_both_ways(const body_case& c) {
    const std::string once = std::string(prelude) + c.body;
    const std::string looped = std::string(prelude) + "for q = 0, q < 3, ++q\n" + c.body + "end\n";
    EXPECT_EQ(outcome(once, false), outcome(once, true)) << c.name << " (once)";
    EXPECT_EQ(outcome(looped, false), outcome(looped, true)) << c.name << " (in a loop)";
}

// The debugger's step hook armed or not for a scope, as it was before after.
class hook_set {
public:
    explicit hook_set(bool on) : was(step_hook_armed.exchange(on)) {}
    hook_set(const hook_set&) = delete;
    hook_set& operator=(const hook_set&) = delete;
    ~hook_set() { step_hook_armed.store(was); }

private:
    bool was;
};

// compare_both_ways with the step hook off, then on (bodies run otherwise then).
inline void compare_with_hook_off_and_on(const body_case& c) {
    for (const bool on : {false, true}) {
        const hook_set hook(on);
        SCOPED_TRACE(on ? "step hook on" : "step hook off");
        compare_both_ways(c);
    }
}

}  // namespace qx_test::compiled_both_ways
