// Operator-precedence parser: splits a token run into operators and operands and
// places the operators by their binding levels, only ever searching the right spine.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/optimizer_pause.h"
#include "compiler/token_tests.h"
#include "compiler/settled.h"
#include "quenscript/stack_guard.h"

namespace qx {

namespace {

using namespace token_tests;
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
    compiler.settle(expr);
    return expr;
}

// The operators on the right spine of the tree being built, root first. An
// operator descends past a spine operator of lower level, and past one of equal
// level that groups to the right; the first one it does not descend past is where
// it goes. Keeping the running maximum of a key that orders both tests lets that
// place be found from the bottom, and everything passed leaves the spine, so each
// operator costs constant time on average however long the spine grows.
class right_spine {
public:
    void push(node* n) {
        const std::uint32_t k = key_of(n->data);
        nodes.push_back(n);
        keys.push_back(k);
        peaks.push_back(peaks.empty() ? k : std::max(peaks.back(), k));
    }
    node* bottom() const noexcept { return nodes.back(); }
    std::size_t size() const noexcept { return nodes.size(); }
    node* at(std::size_t i) const noexcept { return nodes[i]; }
    bool has_level(std::size_t i) const noexcept { return keys[i] != unknown; }
    void cut(std::size_t i) {
        nodes.resize(i);
        keys.resize(i);
        peaks.resize(i);
    }

    // Index of the first operator from the root that an operator of this level
    // stops at, or size() when it descends past them all. An operator without a
    // level stops the search: looking it up raises the error.
    std::size_t stop_for(std::int32_t level) const noexcept {
        const std::uint32_t stops = 2 * static_cast<std::uint32_t>(level) + 1;
        if (peaks.back() < stops) return nodes.size();
        std::size_t i = nodes.size() - 1;
        while (i > 0 && peaks[i - 1] >= stops) --i;
        return i;
    }

private:
    static constexpr std::uint32_t unknown = UINT32_MAX;

    // An operator of level L descends past m exactly when key(m) < 2 * L + 1.
    static std::uint32_t key_of(const token_base* t) {
        const signal_types s = static_cast<const token_signal*>(t)->signal;
        if (!compiler_type::signal_level_map.contains(s)) return unknown;
        const auto level = static_cast<std::uint32_t>(compiler_type::signal_level_map.match(s));
        return 2 * level + (compiler_type::signal_left_associative.contains(s) ? 0 : 1);
    }

    std::vector<node*> nodes;
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> peaks;
};

}  // namespace

void compiler_type::build_tree(expr_tree& tree, token_line& operators, token_line& operands) {
    if (operands.empty() || operators.empty() || operands.size() != operators.size() + 1) throw_bad_grammar();
    for (token_base*& t : operands)
        if (has_kind(t, token_types::sblist)) t = group_to_expr(*this, static_cast<token_sblist*>(t));

    tree.clear();
    tree.push_root(operands[0]);
    tree.push_root(operators[0]);
    right_spine spine;
    spine.push(tree.root);
    for (std::size_t n = 1; n < operators.size(); ++n) {
        token_base* op = operators[n];
        expr_tree::iterator leaf = expr_tree::attach_right(spine.bottom(), operands[n]);

        // A prefix operator right after another operator takes the place of that
        // operator's right operand, whatever the levels (so 2 * -3 is 2 * (-3)).
        // After a postfix operator (a++ - b) it is an ordinary binary operator.
        const bool after_postfix = is_postfix_capable(signal_of(operators[n - 1])) && operands[n - 1];
        if (!operands[n] && is_prefix_capable(signal_of(op)) && !after_postfix) {
            spine.push(tree.insert_above(leaf, op).get());
            continue;
        }

        // The first operator down the spine that op does not descend past takes op
        // above it; past the last one op goes above the leaf.
        const std::size_t at = spine.stop_for(signal_level_of(op));
        if (at == spine.size()) {
            spine.push(tree.insert_above(leaf, op).get());
        } else {
            node* m = spine.at(at);
            if (!spine.has_level(at)) signal_level_of(m->data);  // the lookup's own error
            spine.cut(at);
            spine.push(tree.insert_above(m, op).get());
        }
    }
    expr_tree::attach_right(spine.bottom(), operands.back());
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

bool compiler_type::folds() const noexcept {
    return !disable_optimizer && !suspend_optimizer && attached();
}

void compiler_type::settle(const token_expr* group) {
    const bool folded = folds();
    settled::mark(group, folded ? settled::trees_normalised | settled::trees_folded : settled::trees_normalised);
    if (folded && group->tree.root) settled::mark(group->tree.root->data, settled::root_folded);
}

void compiler_type::settle(const token_tree_list* list, bool folded) {
    settled::mark(list, folded ? settled::trees_normalised | settled::trees_folded : settled::trees_normalised);
}

void compiler_type::optimize(expr_tree& tree) {
    // Folding evaluates against the instance's scopes; a bare compiler has none.
    if (!attached()) return;
    opt_expr(tree, tree.begin(), optm_type::normal);
}

void compiler_type::kill_expr(token_line& line) {
    token_line in;
    in.swap(line);
    // The names of import and package lines are names, not expressions: folded to
    // the values bound to them, a second import of a package or a path ending in a
    // protected member would no longer read as a path.
    const bool names_only = !in.empty() && (token_tests::is_action(in.front(), action_types::kw_import) ||
                                            token_tests::is_action(in.front(), action_types::kw_package));
    optimizer_pause pause(suspend_optimizer, names_only);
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
