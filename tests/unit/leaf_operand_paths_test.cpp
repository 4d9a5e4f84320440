// Two operands that are names or constants holding numbers (or texts, for +=)
// are read in place by conditions and by the in-place assignments, without
// handles for them, and so is an element of an array name at a name or constant
// (a[i] read, a[i] = x, !a[i]), whether the value is used or dropped (a
// statement). That must leave what the operator leaves when
// given the operands' handles: the answer, the variables, their marks and the
// error text.
#include <gtest/gtest.h>

#include <string>

#include "support/snippet_run.h"

namespace leaf_operand_paths_test {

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
var arr = {1, true, "t"}
constant carr = {1, false}
)";

// The general path of an operand: an access reaches the operator's own step with handles.
any operand(runtime_type& rt, const expr_tree::node* n) {
    if (n && n->data && n->data->type() == token_types::signal &&
        static_cast<token_signal*>(n->data)->signal == signal_types::access) {
        any index = rt.parse_expr(n->right);
        any object = rt.parse_expr(n->left);
        return rt.parse_access(object, index);
    }
    return rt.parse_expr(n);
}

// The operator called on the handles of its operands, right operand first.
any general(runtime_type& rt, const expr_tree& tree) {
    const expr_tree::node* n = tree.root;
    if (static_cast<token_signal*>(n->data)->signal == signal_types::logic_not)
        return runtime_type::parse_not(operand(rt, n->right));
    if (static_cast<token_signal*>(n->data)->signal == signal_types::access) return operand(rt, n);
    any rv = operand(rt, n->right);
    any lv = operand(rt, n->left);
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
        case signal_types::logic_not:
            return true;
        default:
            return false;
    }
}

// How the expression is run: as a value or as a statement whose value is
// dropped, each through the operator on handles (general) or as the evaluator runs it.
using mode = qx_test::path_mode;

std::string outcome(const std::string& source, mode how) {
    return qx_test::run_snippet(
        program, source, false,
        [how](runtime_type& rt, const expr_tree& tree) {
            return qx_test::path_answer(rt, tree, how, is_condition(tree), general);
        },
        [](domain_manager& scopes, std::ostream& os) {
            for (const char* name : {"i", "f", "k", "c", "b", "s", "ct", "arr", "carr"})
                os << "; " << name << " " << scopes.get_var(name).to_string() << " "
                   << qx_test::marks(scopes.get_var(name));
        });
}

// Each case, as a value and as a dropped statement, against the general path.
template <std::size_t N>
void check_all(const char* const (&cases)[N]) {
    for (const char* c : cases) {
        EXPECT_EQ(outcome(c, mode::value), outcome(c, mode::general)) << c;
        EXPECT_EQ(outcome(c, mode::dropped), outcome(c, mode::general_dropped)) << c << " (dropped)";
    }
}

TEST(LeafOperands, InPlaceReadsLeaveWhatTheOperatorLeaves) {
    const char* cases[] = {
        "i += 2", "i += i", "i += k", "k -= i", "i -= f", "f *= 4", "i *= 0.5", "i = f", "f = i", "i = 7",
        "b = false", "b = i", "i = b", "c += 1", "c = 1", "1 += i", "s += 1", "i += s", "nul += 1", "i += nul",
        "undefined_name += 1", "i += undefined_name", "s += \"x\"", "s += s", "s += ct", "ct += s", "s += i",
        "s += nul", "s += f", "i < k", "i < f", "f >= 2.5", "c == 4", "i != c",
        "i < s", "s == s", "nul == nul", "i == nul", "undefined_name < 1",
    };
    check_all(cases);
}

TEST(LeafOperands, ElementsReadInPlaceLeaveWhatTheAccessLeaves) {
    const char* cases[] = {
        // a[i] = x: in place, across types, growing, refused, failing
        "arr[0] = 5", "arr[0] = f", "arr[1] = false", "arr[1] = b", "arr[1] = i", "arr[2] = s", "arr[0] = nul",
        "arr[i] = 1", "arr[7] = true", "arr[-1] = 2", "arr[-4] = 2", "arr[f] = 1", "arr[0.5] = 1", "arr[s] = 1",
        "arr[nul] = 1", "carr[0] = 2", "carr[1] = true", "carr[5] = 1", "s[0] = 1", "nul[0] = 1", "i[0] = 1",
        "undefined_name[0] = 1", "arr[undefined_name] = 1", "arr[0] = undefined_name", "arr[0] = arr[0]",
        "arr[2] = arr[0]", "arr[0] = 100000000000000000000",
        // reads: plain, in operators, in conditions
        "arr[0]", "arr[2]", "arr[-1]", "arr[3]", "arr[i]", "carr[1]", "s[1]", "arr[s]", "i = arr[0]",
        "arr[0] += arr[0]", "arr[0] += i", "arr[2] += s", "i += arr[2]", "arr[0] -= 1", "carr[0] += 1",
        "arr[0] < arr[1]", "arr[0] < i", "arr[0] == carr[0]", "arr[1] != b",
        "!arr[1]", "!carr[1]", "!arr[0]", "!arr[5]", "!arr[undefined_name]", "!s[0]",
    };
    check_all(cases);
}

}  // namespace

}  // namespace leaf_operand_paths_test
