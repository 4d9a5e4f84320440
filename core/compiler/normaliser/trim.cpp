// Tree normaliser: rewrites a freshly parsed tree into the shape the optimizer,
// the generators and the evaluator expect, and refuses meaningless operator forms.
// Each node is one activation that recurses on the left and loops on the right,
// so long right-leaning chains do not deepen the recursion.
#include "compiler/token_tests.h"
#include "compiler/normaliser/normaliser.h"
#include "compiler/settled.h"
#include "quenscript/stack_guard.h"

namespace qx {

namespace {

using namespace token_tests;
using normaliser::holds;
using normaliser::holds_kind;
using node = expr_tree::node;
using trim_type = compiler_type::trim_type;

[[noreturn]] void refuse(const char* message) { throw compile_error(message); }

void require_no_left(node* n, const char* message) {
    if (holds(n->left)) refuse(message);
}

// a, b, c becomes one parallel list, however the parser grouped the commas.
void make_parallel(compiler_type& c, expr_tree& tree, node* n, trim_type mode) {
    c.trim_expr(tree, n->left, trim_type::keep_groups);
    c.trim_expr(tree, n->right, trim_type::keep_groups);
    node* l = n->left;
    node* r = n->right;
    if (!holds(l) && !holds(r)) {
        n->data = nullptr;
        return;
    }
    token_parallel* list;
    // The trees before this one were normalised as the list was built.
    std::size_t first_new = 0;
    if (holds_kind(l, token_types::parallel)) {
        list = static_cast<token_parallel*>(l->data);
        // A long list a, b, c, ... is built from the inside out, one element per
        // level: normalising every earlier element again at each level would take
        // time growing with the square of its length.
        if (mode == trim_type::keep_groups && settled::has(list, settled::trees_kept_groups))
            first_new = list->trees.size();
        settled::unmark(list, settled::trees_normalised | settled::trees_folded);
    } else {
        list = new token_parallel();
        if (holds(l)) list->trees.emplace_back().root = expr_tree::copy(l, nullptr);
    }
    if (holds_kind(r, token_types::parallel)) {
        for (const expr_tree& t : static_cast<token_parallel*>(r->data)->trees) list->trees.push_back(t);
    } else if (holds(r)) {
        list->trees.emplace_back().root = expr_tree::copy(r, nullptr);
    }
    for (std::size_t i = first_new; i < list->trees.size(); ++i)
        c.trim_expr(list->trees[i], list->trees[i].begin(), mode);
    if (mode == trim_type::keep_groups) settled::mark(list, settled::trees_kept_groups);
    n->data = list;
}

}  // namespace

void compiler_type::trim_expr(expr_tree& tree, expr_tree::iterator it, trim_type mode) {
    qx_impl::check_stack();
    node* n = it.get();
    while (holds(n)) {
        token_base* t = n->data;
        switch (t->get_type()) {
        case token_types::expr: {
            auto* e = static_cast<token_expr*>(t);
            const bool built = settled::has(e, settled::trees_normalised);
            if (mode == trim_type::keep_groups) {
                // Kept groups may be copied with the subtree that holds them.
                if (built) settled::mark(e, settled::kept);
                return;
            }
            // The parentheses disappear: n takes the inner root and its children. A
            // group the parser built is normalised already, and held by n alone
            // unless it was kept: its nodes move instead of being copied.
            if (!built) {
                trim_expr(e->tree, e->tree.begin(), mode);
                expr_tree::splice_copy(n, e->tree.root);
            } else if (settled::has(e, settled::kept)) {
                expr_tree::splice_copy(n, e->tree.root);
            } else {
                expr_tree::splice_move(n, e->tree);
            }
            return;
        }
        case token_types::array:
            if (!settled::has(t, settled::trees_normalised))
                for (expr_tree& element : static_cast<token_array*>(t)->trees)
                    trim_expr(element, element.begin(), mode);
            break;
        case token_types::id:
            // Deduction rewrites n and marks it with the name's own token: nothing below is visited.
            if (mode != trim_type::keep_names) normaliser::deduce_member(*this, n);
            return;
        case token_types::signal:
            switch (static_cast<token_signal*>(t)->signal) {
            case signal_types::sub:
                if (!holds(n->left)) n->data = new token_signal(signal_types::minus);
                break;
            case signal_types::mul:
                if (!holds(n->left)) n->data = new token_signal(signal_types::escape);
                break;
            case signal_types::comma: make_parallel(*this, tree, n, mode); return;
            case signal_types::dot:
                trim_expr(tree, n->left, mode);
                if (!holds_kind(n->right, token_types::id)) refuse("Wrong grammar for dot expression.");
                return;
            case signal_types::assign:
                if (!holds(n->left) || !holds(n->right)) refuse("Wrong grammar for assign expression.");
                trim_expr(tree, n->left, mode);
                if (holds_kind(n->left, token_types::parallel)) n->data = new token_signal(signal_types::bind);
                n = n->right;
                continue;
            case signal_types::logic_not:
                require_no_left(n, "Wrong grammar for not expression.");
                n = n->right;
                continue;
            case signal_types::choice: {
                node* pair = n->right;
                if (!holds(pair) || !is_signal(pair->data, signal_types::pair))
                    refuse("Wrong grammar for choice expression.");
                trim_expr(tree, n->left, mode);
                trim_expr(tree, pair->left, mode);
                n = pair->right;
                continue;
            }
            case signal_types::mb:
                trim_expr(tree, n->left, mode);
                trim_expr(tree, n->right, mode);
                if (!in_lambda_args || holds(n->left) || !holds_kind(n->right, token_types::arglist))
                    refuse("Wrong grammar for lambda expression.");
                n->data = n->right->data;
                return;
            case signal_types::fcall:
                trim_expr(tree, n->left, mode);
                trim_expr(tree, n->right, mode);
                if (!holds(n->left) || !holds_kind(n->right, token_types::arglist))
                    refuse("Wrong syntax for function call.");
                return;
            case signal_types::type_id:
                require_no_left(n, "Wrong grammar for typeid expression.");
                n = n->right;
                continue;
            case signal_types::addr:
                require_no_left(n, "Wrong grammar for addr expression.");
                n = n->right;
                continue;
            case signal_types::new_object:
                require_no_left(n, "Wrong grammar for new expression.");
                n = n->right;
                continue;
            case signal_types::gcnew_object:
                require_no_left(n, "Wrong grammar for gcnew expression.");
                n = n->right;
                continue;
            case signal_types::arrow:
                if (!holds(n->left) || !holds_kind(n->right, token_types::id))
                    refuse("Wrong grammar for arrow expression.");
                n = n->left;
                continue;
            case signal_types::lambda: normaliser::make_lambda(*this, tree, n, mode); return;
            case signal_types::vardef: {
                require_no_left(n, "Wrong grammar for variable declaration.");
                trim_expr(tree, n->right, trim_type::keep_names);
                if (!holds_kind(n->right, token_types::id)) refuse("Wrong grammar for variable declaration.");
                normaliser::declare_name(*this, static_cast<token_id*>(n->right->data)->id.name);
                n->data = n->right->data;
                return;
            }
            case signal_types::varchk:
                require_no_left(n, "Wrong grammar for variable declaration.");
                trim_expr(tree, n->right, trim_type::keep_names);
                normaliser::declare_targets(*this, n->right);
                n->data = expr_tree::iterator(n->right).data();
                return;
            case signal_types::varprt:
                require_no_left(n, "Wrong grammar for variable declaration.");
                trim_expr(tree, n->right, trim_type::keep_names);
                n->data = expr_tree::iterator(n->right).data();
                return;
            case signal_types::vargs:
                if (holds(n->left)) {
                    if (holds(n->right)) refuse("Wrong grammar for vargs expression.");
                    trim_expr(tree, n->left, mode);
                    auto* expand = new token_expand();
                    expand->tree.root = expr_tree::copy(n->left, nullptr);
                    n->data = expand;
                } else {
                    if (!holds_kind(n->right, token_types::id)) refuse("Wrong grammar for vargs expression.");
                    n->data = new token_vargs(static_cast<token_id*>(n->right->data)->id.name);
                }
                return;
            default: break;
            }
            break;
        default:
            // Argument and parallel lists were normalised when they were built.
            break;
        }
        trim_expr(tree, n->left, mode);
        n = n->right;
    }
}

}  // namespace qx
