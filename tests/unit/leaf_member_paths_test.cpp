// Members of structures (o.m, p->m, on names) are read in place, like names,
// once the member's identifier cached the instance's layout: by conditions, the
// in-place assignments and as values, and written in place by o.m = x. That
// must leave what the member access of the general path leaves: the answer,
// the members, their marks and the error text.
#include <gtest/gtest.h>

#include <string>

#include "runtime/layout.h"
#include "runtime/structure.h"
#include "support/snippet_run.h"

namespace leaf_member_paths_test {

namespace {

using namespace qx;

const char* const program = R"(struct shape
    var v = 1
    var f = 2.5
    var s = "abc"
    var flag = true
    var list = {1, 2}
    var none = null
    function m()
        return v
    end
end
struct other
    var pad = 0
    var s = "other"
    var v = 10
end
var o = new shape
var q = new other
var p = &o
var r = &q
var i = 3
var s = "text"
var nul = null
var num = 5
)";

bool is_member(const expr_tree::node* n) {
    if (!n || !n->data || n->data->type() != token_types::signal) return false;
    const signal_types s = static_cast<token_signal*>(n->data)->signal;
    return s == signal_types::dot || s == signal_types::arrow;
}

bool is_access(const expr_tree::node* n) {
    return n && n->data && n->data->type() == token_types::signal &&
           static_cast<token_signal*>(n->data)->signal == signal_types::access;
}

// The member access of the general path, for an operand (and an element of one).
any operand(runtime_type& rt, const expr_tree::node* n) {
    if (is_access(n)) {
        any index = rt.parse_expr(n->right);
        any object = operand(rt, n->left);
        return rt.parse_access(object, index);
    }
    if (is_member(n)) {
        any object = rt.parse_expr(n->left);
        token_base* m = n->right ? n->right->data : nullptr;
        return static_cast<token_signal*>(n->data)->signal == signal_types::dot ? rt.parse_dot(object, m)
                                                                               : rt.parse_arrow(object, m);
    }
    return rt.parse_expr(n);
}

// The operator called on the handles of its operands, right operand first.
any general(runtime_type& rt, const expr_tree& tree) {
    const expr_tree::node* n = tree.root;
    if (is_member(n) || is_access(n)) return operand(rt, n);
    const signal_types s = static_cast<token_signal*>(n->data)->signal;
    if (s == signal_types::logic_not) return runtime_type::parse_not(operand(rt, n->right));
    any rv = operand(rt, n->right);
    any lv = operand(rt, n->left);
    switch (s) {
        case signal_types::assign: return runtime_type::parse_asi(lv, rv);
        case signal_types::add_assign: return runtime_type::parse_addasi(lv, rv);
        case signal_types::sub_assign: return runtime_type::parse_subasi(lv, rv);
        case signal_types::mul_assign: return runtime_type::parse_mulasi(lv, rv);
        case signal_types::less: return runtime_type::parse_und(lv, rv);
        case signal_types::equal: return runtime_type::parse_equ(lv, rv);
        case signal_types::add: return qx::rvalue(runtime_type::parse_add(lv, rv));
        default: return any::make<std::string>("unexpected operator");
    }
}

bool is_condition(const expr_tree& tree) {
    switch (static_cast<token_signal*>(tree.root->data)->signal) {
        case signal_types::less:
        case signal_types::equal:
        case signal_types::logic_not: return true;
        default: return false;
    }
}

// Every member identifier of the tree caches the layout of the instance it
// names, as a site that ran before has: reads change nothing.
void prime(runtime_type& rt, const expr_tree::node* n) {
    if (!n) return;
    if (is_member(n)) try {
            operand(rt, n);
        } catch (...) {
        }
    prime(rt, n->left);
    prime(rt, n->right);
}

using mode = qx_test::path_mode;

std::string outcome(const std::string& source, mode how) {
    return qx_test::run_snippet(
        program, source, false,
        [how](runtime_type& rt, const expr_tree& tree) {
            prime(rt, tree.root);
            return qx_test::path_answer(rt, tree, how, is_condition(tree), general);
        },
        [](domain_manager& scopes, std::ostream& os) {
            for (const char* name : {"i", "s", "num"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
            for (const char* object : {"o", "q"}) {
                const domain_type& members = *scopes.get_var(object).const_val<structure>().scope;
                for (const auto& [member, index] : members.entries())
                    if (member != "m")
                        os << "; " << object << "." << member << " " << members.slot(index).to_string() << " "
                           << qx_test::marks(members.slot(index));
            }
        });
}

void check(const char* c) {
    EXPECT_EQ(outcome(c, mode::value), outcome(c, mode::general)) << c;
    EXPECT_EQ(outcome(c, mode::dropped), outcome(c, mode::general_dropped)) << c << " (dropped)";
}

// Three tables, each a suite of its own, so that each runs apart.
TEST(LeafMemberReads, InPlaceReadsLeaveWhatTheMemberAccessLeaves) {
    const char* cases[] = {
        "o.v", "p->v", "o.s", "o.list", "o.none", "o.m", "q.v", "r->s", "o.missing", "p->missing", "nul.v",
        "nul->v", "i.v", "o->v", "p.v", "undefined_name.v",
        "i = o.v", "i = p->f", "s = o.s", "i = o.flag", "num = q.v", "i = o.m", "i = o.missing",
        // operators, conditions and elements of members
        "o.v + q.v", "o.s + s", "o.v < i", "p->f < o.v", "o.v == 1", "o.s == q.s", "!o.flag", "!o.v", "!o.missing",
        "o.list[0]", "i = o.list[1]",
    };
    for (const char* c : cases) check(c);
}

TEST(LeafMemberWrites, InPlaceWritesLeaveWhatTheMemberAccessLeaves) {
    const char* cases[] = {
        "o.v = 5", "o.v = i", "o.v = o.f", "o.f = q.v", "p->v = 7", "r->v = i", "o.v = s", "o.s = s",
        "o.flag = false", "o.flag = i", "o.none = 1", "o.v = nul", "o.missing = 1", "o.m = 1", "o.list = i",
        "o.v = o.v", "o.s = q.s", "nul.v = 1", "o.v = undefined_name", "o.list[1] = 9",
    };
    for (const char* c : cases) check(c);
}

TEST(LeafMemberSteps, InPlaceStepsLeaveWhatTheMemberAccessLeaves) {
    const char* cases[] = {
        "o.v += 1", "o.v += o.f", "p->v -= i", "o.f *= 2", "o.s += s", "o.s += o.s", "i += o.v", "s += o.s",
        "o.s += 1", "o.none += 1", "o.m += 1", "q.v -= o.v", "o.list[0] += o.v",
    };
    for (const char* c : cases) check(c);
}

// With member layouts off (the switch of the reference runs) nothing is read
// in place, and the answers are the same.
TEST(LeafMemberSwitch, TheSwitchGivesTheSameAnswers) {
    const char* cases[] = {"i = o.v", "o.v += 1", "o.s = s", "!o.flag"};
    std::vector<std::string> on;
    for (const char* c : cases) on.push_back(outcome(c, mode::value));
    set_member_layouts_off(true);
    std::vector<std::string> off;
    for (const char* c : cases) off.push_back(outcome(c, mode::value));
    set_member_layouts_off(false);
    EXPECT_EQ(on, off);
}

}  // namespace

}  // namespace leaf_member_paths_test
