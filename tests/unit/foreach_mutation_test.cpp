// Foreach loops whose body changes the container it walks. Test natives reach
// the container's storage directly: arrays and strings are walked by index with
// the size read again before every pass, lists and hash containers over the
// elements the loop started with, and elements changed in place are seen.
// Run under AddressSanitizer, these cases also show that no pass reads storage
// the body has freed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/helpers.h"
#include "quenscript/value.h"

namespace foreach_mutation_test {

namespace {

using namespace qx;

// Calls f with the container that c holds.
template <class F>
void on_container(any& c, F&& f) {
    if (c.is<array_type>())
        f(c.val<array_type>());
    else if (c.is<list_type>())
        f(c.val<list_type>());
    else if (c.is<hash_set_type>())
        f(c.val<hash_set_type>());
    else if (c.is<hash_map_type>())
        f(c.val<hash_map_type>());
    else
        throw runtime_error("not a container");
}

// push(c, x): appends a copy of x to an array or list, or adds it to a hash set.
void push(any& c, const any& x) {
    on_container(c, [&](auto& items) {
        if constexpr (requires { items.push_back(x); })
            items.push_back(copy(x));
        else if constexpr (requires { items.insert(x); })
            items.insert(copy(x));
        else
            throw runtime_error("push: no such container");
    });
}

// pop(c): drops the last element of an array or list.
void pop(any& c) {
    on_container(c, [](auto& items) {
        if constexpr (requires { items.pop_back(); })
            items.pop_back();
        else
            throw runtime_error("pop: no such container");
    });
}

void clear(any& c) {
    on_container(c, [](auto& items) { items.clear(); });
}

// scale(c): multiplies every number of an array or list by 10 in its own record.
void scale(any& c) {
    on_container(c, [](auto& items) {
        if constexpr (requires { items.front().template val<numeric>(); }) {
            for (any& e : items) e.val<numeric>().value.i *= 10;
        } else {
            throw runtime_error("scale: no such container");
        }
    });
}

void put(hash_map_type& m, const any& k, const any& v) { m.insert_or_assign(copy(k), copy(v)); }

// The text of r after running the script with the natives above.
std::string outcome_of(const std::string& text) {
    std::shared_ptr<context_type> ctx = create_context({});
    std::string out;
    try {
        domain_manager& scopes = ctx->instance->scopes;
        scopes.add_var_no_return("push", make_cni(push, false));
        scopes.add_var_no_return("pop", make_cni(pop, false));
        scopes.add_var_no_return("clear", make_cni(clear, false));
        scopes.add_var_no_return("scale", make_cni(scale, false));
        scopes.add_var_no_return("put", make_cni(put, false));
        std::istringstream in(text);
        ctx->instance->compile(in);
        ctx->instance->interpret();
        out = scopes.get_var("r").to_string();
    } catch (const std::exception& e) {
        out = e.what();
        out = out.substr(0, out.find('\n'));
    }
    collect_garbage(ctx);
    return out;
}

struct mutation_case {
    const char* name;
    const char* script;
    const char* outcome;
};

// r collects what the passes saw.
const mutation_case cases[] = {
    // Arrays: by index, the size read again before each pass.
    {"array_grows", "var a = {1, 2}\nvar r = \"\"\nforeach x in a\n r = r + x\n if x < 3\n  push(a, x + 7)\n end\nend\n",
     "1289"},
    {"array_shrinks", "var a = {1, 2, 3, 4}\nvar r = \"\"\nforeach x in a\n pop(a)\n r = r + x\nend\n", "12"},
    {"array_cleared", "var a = {1, 2, 3}\nvar r = \"\"\nforeach x in a\n clear(a)\n r = r + x\nend\n", "1"},
    {"array_refilled", "var a = {1, 2}\nvar r = \"\"\nforeach x in a\n a = {5, 6, 7}\n r = r + x\nend\n", "167"},
    {"array_element_changed_ahead", "var a = {1, 2, 3}\nvar r = \"\"\nforeach x in a\n r = r + x + \",\"\n scale(a)\nend\n",
     "1,20,300,"},
    // Strings: by index over whatever the variable's record holds at each pass.
    {"string_rebound_shorter", "var s = \"abcd\"\nvar r = \"\"\nforeach c in s\n s = \"xy\"\n r = r + c\nend\n", "ay"},
    {"string_rebound_longer", "var s = \"ab\"\nvar r = \"\"\nforeach c in s\n s = \"abcd\"\n r = r + c\nend\n", "abcd"},
    {"string_rebound_to_number", "var s = \"abcd\"\nvar r = \"\"\nforeach c in s\n s = 0\n r = r + c\nend\n", "a"},
    // Lists: the elements the loop started with, each still valid after the body removed it.
    {"list_cleared", "var l = new list\npush(l, 1)\npush(l, 2)\nvar r = \"\"\nforeach x in l\n clear(l)\n r = r + x\nend\n",
     "12"},
    {"list_shrinks", "var l = new list\npush(l, 1)\npush(l, 2)\npush(l, 3)\nvar r = \"\"\nforeach x in l\n pop(l)\n r = r + x\nend\n",
     "123"},
    {"list_grows", "var l = new list\npush(l, 1)\npush(l, 2)\nvar r = \"\"\nforeach x in l\n push(l, 9)\n r = r + x\nend\n"
                   "foreach x in l do r = r + x\n",
     "121299"},
    {"list_element_changed_ahead",
     "var l = new list\npush(l, 1)\npush(l, 2)\nvar r = \"\"\nforeach x in l\n r = r + x + \",\"\n scale(l)\nend\n", "1,20,"},
    {"list_elements_assigned", "var l = new list\npush(l, 1)\npush(l, 2)\nforeach x in l\n x = x * 3\nend\nvar r = \"\"\n"
                               "foreach x in l do r = r + x\n",
     "36"},
    // Hash containers: a snapshot of the entries; the body's changes show after the loop.
    {"hash_map_cleared_and_refilled",
     "var m = new hash_map\nput(m, 1, 10)\nput(m, 2, 20)\nput(m, 3, 30)\nvar r = 0\nforeach p in m\n clear(m)\n"
     " put(m, 4, 40)\n r += 1\nend\nforeach p in m do r += 10\n",
     "13"},
    {"hash_set_cleared_and_refilled",
     "var s = new hash_set\npush(s, 1)\npush(s, 2)\nvar r = 0\nforeach x in s\n clear(s)\n push(s, 100)\n r += x\nend\n"
     "foreach x in s do r += x\n",
     "103"},
};

class foreach_mutation : public ::testing::TestWithParam<mutation_case> {};

TEST_P(foreach_mutation, run) { EXPECT_EQ(outcome_of(GetParam().script), GetParam().outcome); }

INSTANTIATE_TEST_SUITE_P(bodies, foreach_mutation, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<mutation_case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace foreach_mutation_test
