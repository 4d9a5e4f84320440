// Member call sites through every receiver a site reads in place, by `.` and
// by `->`: each takes the member site's handler while fast forms are on, keeps
// the general call in the reference runs, and gives what the general call
// gives on every evaluation.
#include <gtest/gtest.h>

#include <string>

#include "statement/compiled/forms.h"
#include "statement/struct_ns/member_call.h"
#include "support/snippet_run.h"

namespace member_site_receivers_test {

namespace {

using namespace qx;

const char* const program = R"(struct node
    var v = 0
    var next = null
    function bump(a)
        v += a
        return v
    end
    function pos()
        return v > 0
    end
    function seven(a, b, c, d, e, f, g)
        v += a + b + c + d + e + f + g
        return v
    end
end
var o = new node
var p = gcnew node
var q = &o
p->next = gcnew node
var arr = {gcnew node, new node}
var k = 0
function give()
    return p
end
)";

// The three values of three evaluations of source, then whether the site's
// own handler serves it.
std::string decoded(const char* source, bool walk) {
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
}

TEST(MemberSiteReceivers, ArrowAndElementSitesTakeTheMemberSite) {
    const char* const sites[] = {
        "p->bump(2)",       "q->bump(2)",       "arr[k]->bump(2)", "arr[1].bump(2)", "p->next->bump(2)",
        "(p)->bump(2)",     "give()->bump(2)",  "o.bump(2)",
    };
    for (const char* s : sites) {
        EXPECT_EQ(decoded(s, false), "2,4,6,site") << s;
        EXPECT_EQ(decoded(s, true), "2,4,6,general") << s;
    }
    // More arguments than the held array takes: the member site, without a bound method.
    EXPECT_EQ(decoded("p->seven(1, 1, 1, 1, 1, 1, 1)", false), "7,14,21,site");
    EXPECT_EQ(decoded("p->seven(1, 1, 1, 1, 1, 1, 1)", true), "7,14,21,general");
}

// A condition that is a member call whose callee is one return of a
// comparison is compiled: the callee's boolean is handed over without a record.
TEST(MemberSiteReceivers, MemberConditionsAreCompiled) {
    auto condition = [](const char* source, bool walk) {
        compiled::force_tree_walk(walk);
        const std::string o = qx_test::run_snippet(
            program, source, false,
            [](runtime_type& rt, const expr_tree& tree) {
                const compiled::test t(tree.root);
                std::string text;
                for (int i = 0; i < 3; ++i) text += t(rt) ? "1," : "0,";
                return text + (t.is == compiled::test::shape::expr ? "compiled" : "general");
            },
            [](domain_manager&, std::ostream&) {});
        compiled::force_tree_walk(false);
        return o;
    };
    EXPECT_EQ(condition("p->pos()", false), "0,0,0,compiled");
    EXPECT_EQ(condition("p->pos()", true), "0,0,0,general");
    EXPECT_EQ(condition("arr[k]->pos()", false), "0,0,0,compiled");
    EXPECT_EQ(condition("o.pos()", false), "0,0,0,compiled");
    EXPECT_EQ(condition("!p->next->pos()", false), "1,1,1,general");
}

}  // namespace

}  // namespace member_site_receivers_test
