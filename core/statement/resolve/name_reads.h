// The nodes an evaluation of a tree reads as names.
#pragma once
#include <vector>

#include "lexer/tokens.h"
#include "lexer/tree.h"

namespace qx {

// Calls read(node) for every node under root that evaluating the tree reads as a
// name, in any order: a member's name after "." or "->" is no name read, and a
// value (a lambda made while compiling) keeps whatever tree it was made from unread.
template <class Read>
void for_each_name_read(expr_tree::node* root, Read&& read) {
    std::vector<expr_tree::node*> work{root};
    while (!work.empty()) {
        expr_tree::node* n = work.back();
        work.pop_back();
        token_base* t = n ? n->data : nullptr;
        if (!t) continue;
        switch (t->type()) {
            case token_types::id:
                read(n);
                break;
            case token_types::signal: {
                const signal_types s = static_cast<token_signal*>(t)->signal;
                if (s == signal_types::lambda) break;
                work.push_back(n->left);
                if (s != signal_types::dot && s != signal_types::arrow) work.push_back(n->right);
                break;
            }
            case token_types::expr:
                work.push_back(static_cast<token_expr*>(t)->tree.root);
                break;
            case token_types::expand:
                work.push_back(static_cast<token_expand*>(t)->tree.root);
                break;
            case token_types::arglist:
            case token_types::array:
            case token_types::parallel:
                for (const expr_tree& e : static_cast<token_tree_list*>(t)->trees) work.push_back(e.root);
                break;
            default:
                break;
        }
    }
}

}  // namespace qx
