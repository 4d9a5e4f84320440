// push_back and push_front store a number, text, character or boolean that
// only the argument holds as the record it is, instead of copying it. Each
// program must leave what the copying push leaves (the reference switch turns
// the adoption off): the elements' values, marks and reference counts, which
// names they share a record with, the errors, and what a later change of a
// name or element shows.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "instance/gc.h"
#include "instance/instance.h"
#include "runtime/context.h"
#include "runtime/layout.h"
#include "support/compiled_both_ways.h"
#include "type_ext/create_context.h"

namespace push_adoption_test {

namespace {

using namespace qx;
using qx_test::compiled_both_ways::describe;

const char* const names[] = {"a", "q", "x", "s", "c", "l", "t", "log"};

std::string outcome(const std::string& text, bool general) {
    set_member_layouts_off(general);
    std::shared_ptr<context_type> ctx = create_context({});
    std::ostringstream os;
    qx_test::compiled_both_ways::run_program(*ctx, text, os);
    set_member_layouts_off(false);
    domain_manager& scopes = ctx->instance->scopes;
    auto shares = [&](const any& e) {
        std::string out;
        for (const char* n : names)
            if (scopes.active().front().contains(n) && scopes.get_var(n).content == e.content && e.content)
                out += std::string(" shares ") + n;
        return out;
    };
    for (const char* n : names) {
        if (!scopes.active().front().contains(n)) continue;
        const any& v = scopes.get_var(n);
        os << n << ": " << describe(v) << " count " << (v.content ? v.content->refcount : 0) << "\n";
        auto elements = [&](const auto& seq) {
            for (const any& e : seq)
                os << "  [" << describe(e) << " count " << (e.content ? e.content->refcount : 0) << shares(e) << "]\n";
        };
        if (v.is<array_type>()) elements(v.unsafe_val<array_type>());
        if (v.is<list_type>()) elements(v.unsafe_val<list_type>());
    }
    collect_garbage(ctx);
    return os.str();
}

// Defined first in every program.
const char* const common = R"(var a = {}
var q = {}.to_list()
var x = 7
var s = "héllo"
constant c = 3
var log = ""
struct thing
    var n = 1
    function duplicate(o)
        log += "d"
        n = o.n + 10
    end
    function to_string()
        return "thing" + n
    end
end
function local_value()
    var v = x * 2
    return v
end
function kept()
    return x
end
)";

const char* const cases[] = {
    // temporaries of each leaf type, at both ends, of arrays and lists
    "a.push_back(x + 1)\na.push_back(x / 2)\na.push_back(s + \"!\")\na.push_back(x == 7)\na[0] += 1\n",
    "a.push_front(x * 3)\na.push_front(s + s)\nq.push_back(x - 1)\nq.push_front(s + \"?\")\n",
    "a.push_back(local_value())\na.push_back(kept())\nx += 1\n",
    "a.push_back(s.substr(1, 3))\na.push_back(s.size)\na.push_back(to_string(x))\na.push_back(s[1])\n",
    // empty, embedded NUL, multi-byte and long texts
    ("a.push_back(s.substr(0, 0))\na.push_back(\"a\" + char.from_ascii(0) + \"b\")\n"
     "var t = \"\"\nfor i = 0, i < 300, ++i\n t += \"ü\"\nend\na.push_back(t + \"\")\na.push_back(t)\nt += \"z\"\n"),
    // names, constants, links and moved values are copied as before
    "a.push_back(x)\na.push_back(s)\na.push_back(c)\nx += 1\ns += \"x\"\n",
    "link l = x\na.push_back(l)\nl = 9\na.push_back(move(x))\na.push_back(move(x + 1))\n",
    "a.push_back(1)\na.push_back(\"lit\")\na.push_back('c')\na.push_back(true)\na[0] += 1\na[1] += \"x\"\n",
    // values that hold values, or whose copy runs script code
    "a.push_back({x, s})\na.push_back(new thing)\nvar t = new thing\na.push_back(t)\nq.push_back(new thing)\n",
    "a.push_back(a)\na.push_back(a)\n",
    // in a loop, the site met again by other kinds of value
    "for i = 0, i < 20, ++i\n a.push_back(i % 3 == 0 ? i * 2 : (i % 3 == 1 ? s + i : x))\nend\nx = 0\n",
    // errors: the count, a constant array, an argument that throws
    "constant k = {1}\nk.push_back(x + 1)\n",
    "a.push_back()\n",
    "a.push_back(x + 1, 2)\n",
    "a.push_back(s[10])\n",
    "a.push_back(x + 1)\nq.push_front(s + 1)\na.push_back(1 + {})\n",
};

TEST(PushAdoption, PushesLikeTheCopyingPush) {
    for (const char* c : cases) {
        const std::string text = std::string(common) + c;
        EXPECT_EQ(outcome(text, false), outcome(text, true)) << c;
    }
}

// The table reaches what it is meant to: pushes that ran, and the errors.
TEST(PushAdoption, TableRunsThePushesAndTheErrors) {
    auto run = [](std::size_t k) { return outcome(std::string(common) + cases[k], false); };
    EXPECT_NE(run(0).find("a: qx::array {9, 3.5, héllo!, true}"), std::string::npos) << run(0);
    EXPECT_NE(run(5).find("a: qx::array {7, héllo, 3}"), std::string::npos) << run(5);
    EXPECT_NE(run(11).find("E000K"), std::string::npos) << run(11);
    EXPECT_NE(run(12).find("Wrong size of the arguments"), std::string::npos) << run(12);
    EXPECT_NE(run(14).find("line 24: Runtime Error: Out of range."), std::string::npos) << run(14);
    EXPECT_NE(run(15).find("line 26: Runtime Error: Unsupported operator operations(Add)."), std::string::npos)
        << run(15);
    EXPECT_NE(run(15).find("[qx::numeric 8 mark 0 level 0 count 1]"), std::string::npos) << run(15);
}

}  // namespace

}  // namespace push_adoption_test
