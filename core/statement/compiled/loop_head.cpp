#include "statement/compiled/loop_head.h"

#include <utility>

#include "compiler/token_tests.h"
#include "quenscript/helpers.h"
#include "runtime/layout.h"
#include "statement/compiled/holds.h"
#include "statement/resolve/names.h"

namespace qx::compiled {

using namespace token_tests;

loop_head::loop_head(const expr_tree& head) : tree(head) {
    if (tree_walk_only() || names_fixed_off() || member_layouts_off()) return;
    const node* root = head.root;
    if (!root || !is_signal(root->data, signal_types::assign) || !root->left || !root->right) return;
    if (!has_kind(root->left->data, token_types::id)) return;
    id = &static_cast<token_id*>(root->left->data)->id;
    value = root->right;
    has_operand = leaf::of(value, operand);
    kept = id->kept();
    hash = id->hashed();
    const scope_key key{hash, 0, kept};
    layout = layout_of(&key, 1);
}

void loop_head::operator()(runtime_type& rt) const {
    if (!layout) [[unlikely]] {
        rt.parse_define_var(tree.begin(), false, false);
        return;
    }
    // The value as the general definition settles it: a number that is no
    // temporary is copied into a record of its own.
    any v;
    const any* rec = nullptr;
    if (has_operand && !operand.ref.at) {
        v = any(any::new_record(any::new_holder<numeric>(operand.c), 0));
    } else {
        if (has_operand) rec = &operand.ref.get(rt);
        if (rec && rec->content && !rec->content->is_rvalue && rec->content->protect_level <= 2 &&
            holder_word(*rec) == core_word<numeric>()) [[likely]] {
            v = any(any::new_record(any::new_holder<numeric>(in_place::read_number(*rec)), 0));
        } else {
            v = rec ? *rec : rt.parse_expr(value);
            settle_defined(v, false);
        }
    }
    // Read after the value, which may have run script code: only the fresh
    // scope, still empty, takes the name in its first slot.
    domain_type& s = rt.scopes.innermost();
    if (s.size() != 0 || s.has_index() || s.redefinable || s.refuse_redefinition || s.shares_identity()) [[unlikely]] {
        rt.scopes.add_var_no_return(*id, v, false);
        return;
    }
    const std::size_t i = s.push_layout_name(kept, hash, std::move(v), layout);
    if (id->scope != layout || id->slot != i) [[unlikely]]
        cache_in(*id, layout, i);
}

}  // namespace qx::compiled
