/*
 * Decides by static inspection whether a block's statements can do without a scope of their own.
 * needs_scope feeds the trees and then the statements to a probe, which tracks nesting depth and
 * passes expressions read at depth 0 to plain, a search that refuses whatever it does not know to
 * be harmless. The answer only moves from false to true, and mark_scopeless records a negative one
 * on the statements.
 */
#include "statement/compiled/scopes.h"

#include <vector>

#include "lexer/tokens.h"
#include "quenscript/value_types.h"
#include "statement/compiled/forms.h"

namespace qx::compiled {

namespace {

using node = expr_tree::node;

// Nothing in the tree may bind or reach the innermost scope.
bool plain(const node* root) {
    std::vector<const node*> work{root};
    while (!work.empty()) {
        const node* n = work.back();
        work.pop_back();
        token_base* t = n ? n->data : nullptr;
        if (!t) continue;
        switch (t->type()) {
            case token_types::id:
                break;
            case token_types::value:
                // The test is on the held type, not on which constant it is, so every such literal
                // keeps the scope.
                if (static_cast<token_value*>(t)->data.is<constant_values>()) return false;
                break;
            case token_types::signal:
                switch (static_cast<token_signal*>(t)->signal) {
                    case signal_types::fcall:
                    case signal_types::dot:
                    case signal_types::arrow:
                    case signal_types::new_object:
                    case signal_types::gcnew_object:
                    case signal_types::bind:
                    case signal_types::vardef:
                    case signal_types::varchk:
                    case signal_types::varprt:
                        return false;
                    default:
                        break;
                }
                // An operator is as plain as its operands: in a + f(1) the sum queues both sides,
                // then the call refuses the tree. Empty operands are skipped when popped.
                work.push_back(n->left);
                work.push_back(n->right);
                break;
            case token_types::expr:
                work.push_back(static_cast<token_expr*>(t)->tree.root);
                break;
            case token_types::array:
            case token_types::parallel:
                for (const expr_tree& e : static_cast<token_tree_list*>(t)->trees) work.push_back(e.root);
                break;
            default:
                // An unknown token keeps the scope: that costs a push and pop, while a wrong true
                // could bind names in the surrounding scope.
                return false;
        }
    }
    return true;
}

// Walks the statements as the resolver does, counting the scopes they open.
class probe final : public binding_walk {
public:
    bool needed = false;

    void reads(const expr_tree& tree) override { read(tree); }
    void reads_each_pass(const expr_tree& tree) override { read(tree); }
    void defines(const expr_tree&) override { here(); }
    void binds(const std::string&) override { here(); }
    void binds_unknown() override { here(); }
    void open_scope() override { ++depth; }
    void close_scope() override { --depth; }
    // Both run in scopes of their own; what they bind is told apart (binds).
    void function_body(const std::vector<std::string>&, const statement_list&) override {}
    void unmodelled(const statement_list&) override {}

private:
    void here() {
        // At depth 1 or more the name lands in a nested scope, which does not depend on this one.
        if (depth == 0) needed = true;
    }
    void read(const expr_tree& tree) {
        if (depth == 0 && !needed && !plain(tree.root)) needed = true;
    }
    int depth = 0;
};

}  // namespace

bool needs_scope(const statement_list& body, std::initializer_list<const expr_tree*> also) {
    if (tree_walk_only()) return true;
    probe p;
    // Read before any scope opens, so at depth 0, like the body's own level.
    for (const expr_tree* t : also) p.reads(*t);
    p.runs(body);
    return p.needed;
}

void mark_scopeless(bool scoped, std::initializer_list<const statement_list*> bodies) {
    if (scoped) return;
    // Only the direct statements of each list are marked, not those nested in them.
    for (const statement_list* body : bodies)
        for (statement_base* s : *body) s->in_scopeless_body = true;
}

}  // namespace qx::compiled
