// Operator-precedence parser: splits a token run into operators and operands and
// places the operators by their binding levels, only ever searching the right spine.
#include <utility>

#include "compiler/compiler.h"
#include "instance/context.h"
#include "compiler/grouping.h"
#include "quenscript/stack_guard.h"

namespace qx {

namespace {

using namespace grouping;
using node = expr_tree::node;

[[noreturn]] void throw_bad_grammar() { throw compile_error("Unexpected grammar when building expression tree."); }

// Operators that may stand before their operand with nothing on their left.
bool is_prefix_capable(signal_types s) noexcept {
    switch (s) {
    case signal_types::sub:
    case signal_types::mul:
    case signal_types::logic_not:
    case signal_types::addr:
    case signal_types::type_id:
    case signal_types::new_object:
    case signal_types::gcnew_object:
    case signal_types::increase:
    case signal_types::decrease:
    case signal_types::vargs:
    case signal_types::mb: return true;
    default: return false;
    }
}

bool is_postfix_capable(signal_types s) noexcept {
    return s == signal_types::increase || s == signal_types::decrease || s == signal_types::vargs;
}

// Operators whose missing right operand the normaliser refuses with a message of its own.
bool normaliser_checks_right(signal_types s) noexcept {
    switch (s) {
    case signal_types::assign:
    case signal_types::dot:
    case signal_types::choice:
    case signal_types::mb:
    case signal_types::fcall:
    case signal_types::arrow:
    case signal_types::lambda:
    case signal_types::vardef:
    case signal_types::vargs: return true;
    default: return false;
    }
}

// Every operator needs a right operand, except a postfix one that has a left operand.
void check_right_operands(const node* root) {
    std::vector<const node*> work{root};
    while (!work.empty()) {
        const node* n = work.back();
        work.pop_back();
        if (!n) continue;
        const signal_types s = signal_of(n->data);
        if (n->data && n->data->get_type() == token_types::signal && n->right && !n->right->data &&
            !normaliser_checks_right(s) && !(is_postfix_capable(s) && n->left && n->left->data))
            throw_bad_grammar();
        work.push_back(n->left);
        work.push_back(n->right);
    }
}

}  // namespace

std::int32_t compiler_type::signal_level_of(const token_base* t) {
    if (!t) throw compile_error("Get the level of null token.");
    if (t->get_type() != token_types::signal) throw compile_error("Get the level of non-signal token.");
    return signal_level_map.match(static_cast<const token_signal*>(t)->signal);
}

void compiler_type::split_token(const token_line& run, token_line& operators, token_line& operands) {
    bool last_was_operand = false;
    for (token_base* t : run) {
        switch (t->get_type()) {
        case token_types::action: throw compile_error("Wrong format of expression.");
        case token_types::signal:
            if (!last_was_operand) operands.push_back(nullptr);
            operators.push_back(t);
            last_was_operand = false;
            break;
        default:
            operands.push_back(t);
            last_was_operand = true;
            break;
        }
    }
    if (!last_was_operand) operands.push_back(nullptr);
}

namespace {

// A parenthesised group becomes an expression token: its parts joined by commas.
token_expr* group_to_expr(compiler_type& compiler, token_sblist* group) {
    token_line run;
    for (const token_line& part : group->parts) {
        if (!run.empty()) run.push_back(new token_signal(signal_types::comma));
        run.insert(run.end(), part.begin(), part.end());
    }
    auto* expr = new token_expr();
    compiler.gen_tree(expr->tree, run);
    return expr;
}

}  // namespace

void compiler_type::build_tree(expr_tree& tree, token_line& operators, token_line& operands) {
    if (operands.empty() || operators.empty() || operands.size() != operators.size() + 1) throw_bad_grammar();
    for (token_base*& t : operands)
        if (has_kind(t, token_types::sblist)) t = group_to_expr(*this, static_cast<token_sblist*>(t));

    tree.clear();
    tree.push_root(operands[0]);
    tree.push_root(operators[0]);
    for (std::size_t n = 1; n < operators.size(); ++n) {
        token_base* op = operators[n];
        expr_tree::iterator leaf = expr_tree::attach_right(tree.rightmost(), operands[n]);

        // A prefix operator right after another operator takes the place of that
        // operator's right operand, whatever the levels (so 2 * -3 is 2 * (-3)).
        // After a postfix operator (a++ - b) it is an ordinary binary operator.
        const bool after_postfix = is_postfix_capable(signal_of(operators[n - 1])) && operands[n - 1];
        if (!operands[n] && is_prefix_capable(signal_of(op)) && !after_postfix) {
            tree.insert_above(leaf, op);
            continue;
        }

        const std::int32_t level = signal_level_of(op);
        node* m = tree.root;
        for (;;) {
            if (!m->right) {
                tree.insert_above(m, op);
                break;
            }
            const std::int32_t m_level = signal_level_of(m->data);
            // Assignments group to the right: an equal level goes on down the
            // spine, so a = b = c = d is a = (b = (c = d)), however long the chain.
            const bool to_right = m_level < level ||
                (m_level == level && signal_left_associative.contains(static_cast<token_signal*>(m->data)->signal));
            if (!to_right) {
                tree.insert_above(m, op);
                break;
            }
            m = m->right;
        }
    }
    expr_tree::attach_right(tree.rightmost(), operands.back());
    check_right_operands(tree.root);
}

void compiler_type::gen_tree(expr_tree& tree, const token_line& run) {
    qx_impl::check_stack();
    tree.clear();
    const token_types single = run.size() == 1 ? run.front()->get_type() : token_types::none;
    if (single != token_types::none && single != token_types::signal && single != token_types::action) {
        token_base* t = run.front();
        if (single == token_types::sblist) t = group_to_expr(*this, static_cast<token_sblist*>(t));
        tree.push_root(t);
    } else {
        // A lone operator goes this way too, so that its missing operands are refused.
        token_line operators;
        token_line operands;
        split_token(run, operators, operands);
        build_tree(tree, operators, operands);
    }
    trim_expr(tree, tree.begin(), trim_type::normal);
    if (!disable_optimizer && !suspend_optimizer) optimize(tree);
}

void compiler_type::optimize(expr_tree& tree) {
    // Folding evaluates against the instance's scopes; a bare compiler has none.
    if (!context || !context->instance) return;
    opt_expr(tree, tree.begin(), optm_type::normal);
}

void compiler_type::kill_expr(token_line& line) {
    token_line in;
    in.swap(line);
    token_line run;
    auto flush = [&] {
        if (run.empty()) return;
        auto* expr = new token_expr();
        gen_tree(expr->tree, run);
        line.push_back(expr);
        run.clear();
    };
    for (token_base* t : in) {
        const token_types k = t->get_type();
        if (k == token_types::action || k == token_types::endline) {
            flush();
            line.push_back(t);
        } else {
            run.push_back(t);
        }
    }
    // A run after the last keyword of a line without endline is kept, not dropped.
    flush();
}

}  // namespace qx
