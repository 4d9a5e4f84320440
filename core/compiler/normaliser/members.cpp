// Compile-time names seen by the normaliser: declarations, member deduction
// inside struct bodies, and the searches for a name in a sub-tree.
#include "compiler/token_tests.h"
#include "compiler/normaliser/normaliser.h"
#include "quenscript/stack_guard.h"

namespace qx {

namespace normaliser {

void declare_name(compiler_type& compiler, const std::string& name) {
    if (compiler.attached()) compiler.names.declare(name);
}

void declare_targets(compiler_type& compiler, expr_tree::iterator it) {
    // Without an evaluator there is nowhere to declare; the shape is checked when one exists.
    if (compiler.attached()) compiler.check_declar_var(it, true);
}

void deduce_member(compiler_type& compiler, node* n) {
    if (!compiler.attached()) return;
    auto* id = static_cast<token_id*>(n->data);
    const std::string& name = id->id.name;
    const name_sets& names = compiler.names;
    if (names.declared_in_innermost(name) || !names.exist_record_in_struct(name)) return;

    // n becomes this.name; the "this" node keeps the name's own token below it as
    // the mark that tells a deduced access from one written in the source.
    n->data = new token_signal(signal_types::dot);
    expr_tree::iterator self = expr_tree::insert_below_left(n, new token_id("this"));
    expr_tree::insert_below_left(self, id);
    node* member = new node{n, nullptr, n->right, id};
    if (member->right) member->right->parent = member;
    n->right = member;
}

}  // namespace normaliser

bool compiler_type::find_id_ref(expr_tree::iterator it, const std::string& name) {
    qx_impl::check_stack();
    for (const expr_tree::node* n = it.get(); n && n->data; n = n->right) {
        token_base* t = n->data;
        switch (t->get_type()) {
        case token_types::expr: {
            auto* e = static_cast<token_expr*>(t);
            return find_id_ref(e->tree.begin(), name);
        }
        case token_types::array:
            for (const expr_tree& element : static_cast<token_array*>(t)->trees)
                if (find_id_ref(element.begin(), name)) return true;
            return false;
        case token_types::id: return static_cast<token_id*>(t)->id.name == name;
        default:
            if (find_id_ref(n->left, name)) return true;
            break;
        }
    }
    return false;
}

void compiler_type::try_fix_this_deduction(expr_tree::iterator it) {
    const expr_tree::node* n = it.get();
    if (!n || !token_tests::is_signal(n->data, signal_types::dot)) return;
    const expr_tree::node* self = n->left;
    if (!normaliser::holds_kind(self, token_types::id) || static_cast<token_id*>(self->data)->id.name != "this") return;
    const expr_tree::node* mark = self->left;
    if (!normaliser::holds(mark) || !n->right || mark->data != n->right->data) return;
    throw compile_error("Symbol collision with structure member \"" + static_cast<token_id*>(mark->data)->id.name +
                        "\".");
}

}  // namespace qx
