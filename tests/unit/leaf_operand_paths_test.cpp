// Two operands that are names or constants holding numbers (or texts, for +=)
// are read in place by conditions and by the in-place assignments, without
// handles for them. That
// must leave what the operator leaves when given the operands' handles: the
// answer, the variables, their marks and the error text.
#include <gtest/gtest.h>

#include <string>

#include "support/snippet_run.h"

namespace {

using namespace qx;

const char* const program = R"(var i = 3
var f = 2.5
link k = i
constant c = 4
var b = true
var s = "abc"
constant ct = "fixed"
var nul = null
)";

// The operator called on the handles of its operands, right operand first.
any general(runtime_type& rt, const expr_tree& tree) {
    const expr_tree::node* n = tree.root;
    any rv = rt.parse_expr(n->right);
    any lv = rt.parse_expr(n->left);
    switch (static_cast<token_signal*>(n->data)->signal) {
        case signal_types::assign: return runtime_type::parse_asi(lv, rv);
        case signal_types::add_assign: return runtime_type::parse_addasi(lv, rv);
        case signal_types::sub_assign: return runtime_type::parse_subasi(lv, rv);
        case signal_types::mul_assign: return runtime_type::parse_mulasi(lv, rv);
        case signal_types::less: return runtime_type::parse_und(lv, rv);
        case signal_types::greater_equal: return runtime_type::parse_aeq(lv, rv);
        case signal_types::equal: return runtime_type::parse_equ(lv, rv);
        case signal_types::not_equal: return runtime_type::parse_neq(lv, rv);
        default: return any::make<std::string>("unexpected operator");
    }
}

bool is_condition(const expr_tree& tree) {
    switch (static_cast<token_signal*>(tree.root->data)->signal) {
        case signal_types::less:
        case signal_types::greater_equal:
        case signal_types::equal:
        case signal_types::not_equal:
            return true;
        default:
            return false;
    }
}

std::string outcome(const std::string& source, bool in_place) {
    return qx_test::run_snippet(
        program, source, false,
        [in_place](runtime_type& rt, const expr_tree& tree) {
            if (is_condition(tree)) {
                const bool answer = in_place ? rt.eval_condition(tree.root) : general(rt, tree).const_val<bool>();
                return std::string(answer ? "true" : "false");
            }
            const any v = in_place ? rt.parse_expr(tree.root) : general(rt, tree);
            return v.to_string() + " " + qx_test::marks(v);
        },
        [](domain_manager& scopes, std::ostream& os) {
            for (const char* name : {"i", "f", "k", "c", "b", "s", "ct"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
        });
}

TEST(LeafOperands, InPlaceReadsLeaveWhatTheOperatorLeaves) {
    const char* cases[] = {
        "i += 2", "i += i", "i += k", "k -= i", "i -= f", "f *= 4", "i *= 0.5", "i = f", "f = i", "i = 7",
        "b = false", "b = i", "i = b", "c += 1", "c = 1", "1 += i", "s += 1", "i += s", "nul += 1", "i += nul",
        "undefined_name += 1", "i += undefined_name", "s += \"x\"", "s += s", "s += ct", "ct += s", "s += i",
        "s += nul", "s += f", "i < k", "i < f", "f >= 2.5", "c == 4", "i != c",
        "i < s", "s == s", "nul == nul", "i == nul", "undefined_name < 1",
    };
    for (const char* c : cases) EXPECT_EQ(outcome(c, true), outcome(c, false)) << c;
}

}  // namespace
