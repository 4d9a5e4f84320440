// Constant folding: parts of a tree whose value is known while the line compiles
// are evaluated by the run-time evaluator (fold_host.h) and replaced by value tokens.
#include <optional>

#include "compiler/compiler.h"
#include "compiler/settled.h"
#include "quenscript/snapshot.h"
#include "quenscript/stack_guard.h"

namespace qx {

namespace {

using node = expr_tree::node;
using optm_type = compiler_type::optm_type;

// While a fold runs no value may be modified, so a fold can never change a
// constant (a mutating member called on a literal, say).
struct fold_lock {
    // The previous limit is saved rather than assumed, so a lock taken inside another puts back -1
    // and only the outermost one restores the limit that held before folding.
    std::int16_t saved = qx_impl::write_limit;
    fold_lock() noexcept { qx_impl::write_limit = -1; }
    ~fold_lock() { qx_impl::write_limit = saved; }
};

bool is_value(const node* n) noexcept { return n && n->data && n->data->get_type() == token_types::value; }

// An operand that exists and is either absent (no token) or a value.
bool is_foldable_operand(const node* n) noexcept { return n && (!n->data || is_value(n)); }

bool is_signal(const node* n, signal_types s) noexcept {
    return n && n->data && n->data->get_type() == token_types::signal &&
           static_cast<token_signal*>(n->data)->signal == s;
}

// The cast is unchecked, so callers test is_value first. The reference points into the token that
// n holds, not to a copy.
const any& value_of(const node* n) { return static_cast<token_value*>(n->data)->data; }

void cut_children(node* n) {
    expr_tree::cut_left(n);
    expr_tree::cut_right(n);
}

// Puts the subtree `by` (a descendant of n) in n's place and frees the rest of n.
void replace_node(expr_tree& tree, node* n, node* by) {
    // The link from the old parent is cleared before anything is freed; otherwise freeing n at the
    // end would free the kept subtree with it.
    node* up = by->parent;
    (up->left == by ? up->left : up->right) = nullptr;
    node* parent = n->parent;
    by->parent = parent;
    // A null parent means n was the root, so tree must be the one that owns n. After the call n is
    // gone and the caller may not touch it again.
    if (!parent)
        tree.root = by;
    else
        (parent->left == n ? parent->left : parent->right) = by;
    expr_tree::free_tree_nodes(n);
}

// Signals whose evaluation changes a value: never evaluated at compile time.
bool is_mutation(signal_types s) noexcept {
    switch (s) {
        case signal_types::assign:
        case signal_types::add_assign:
        case signal_types::sub_assign:
        case signal_types::mul_assign:
        case signal_types::div_assign:
        case signal_types::mod_assign:
        case signal_types::pow_assign:
        case signal_types::link:
        case signal_types::increase:
        case signal_types::decrease:
        case signal_types::bind:
            return true;
        default:
            return false;
    }
}

}  // namespace

void compiler_type::opt_expr(expr_tree& tree, expr_tree::iterator it, optm_type mode) {
    opt_expr(tree, it, mode, nullptr);
}

// Folds bottom-up and in place. When shadow is set it points to the same position in an unfolded
// copy of this subtree, and the recursion moves through both in step. In a.b.c the outer access
// copies a.b once and the inner one finds its own backup of a inside that copy, so a long chain is
// not copied again at each level. The copy belongs to the outer call and must outlive the
// recursion.
void compiler_type::opt_expr(expr_tree& tree, expr_tree::iterator it, optm_type mode, const node* shadow) {
    // As deep as the expression is.
    qx_impl::check_stack();
    node* n = it.get();
    if (!n || !n->data) return;
    fold_host& rt = *folder;
    const bool enabled = !disable_optimizer && !suspend_optimizer;
    token_base* tok = n->data;
    // A group folded when it was built (settled.h).
    if (settled::has(tok, settled::root_folded) && may_skip_folded(mode)) return;
    const node* shadow_left = shadow ? shadow->left : nullptr;
    const node* shadow_right = shadow ? shadow->right : nullptr;

    auto general_fold = [&](bool evaluate) {
        opt_expr(tree, n->left, mode, shadow_left);
        opt_expr(tree, n->right, mode, shadow_right);
        // A missing operand node prevents evaluation, while a node without a token counts as an
        // absent operand, as with a unary operator. In 1 + 2 * 3 the product has become 6 by now,
        // so the sum sees two values and folds to 7.
        if (!evaluate || !is_foldable_operand(n->left) || !is_foldable_operand(n->right)) return;
        try {
            any v;
            {
                fold_lock lock;
                v = rt.evaluate(n);
            }
            // The operands are cut only after the new token is in place. If evaluate or new_value
            // throws, the operator and its operands are still whole for run time.
            n->data = new_value(v);
            cut_children(n);
        } catch (...) {
            // Left for run time, where it fails again if it is reached.
        }
    };

    switch (tok->get_type()) {
        case token_types::id: {
            var_id& id = static_cast<token_id*>(tok)->id;
            const std::optional<std::size_t> depth = names.depth_of(id.name);
            // A name that no compile-time set declares is left for run time to resolve.
            if (!depth) return;
            any v = rt.constant_at(id, *depth, names.count());
            // Only a protected value counts as constant. An unprotected variable could change
            // before the line runs, so its name stays in the tree.
            if (!v.content || v.content->protect_level < 1) return;
            // A script namespace is folded only as the left side of a member access, where
            // fold_namespaces is in force. Elsewhere the name stays and the refusal is counted.
            if (mode == optm_type::normal && rt.is_script_namespace(v)) {
                ++namespace_declines;
                return;
            }
            n->data = new_value(v);
            return;
        }
        case token_types::literal: {
            auto* lit = static_cast<token_literal*>(tok);
            try {
                any v;
                {
                    fold_lock lock;
                    v = rt.string_literal(lit->literal, lit->suffix);
                }
                n->data = new_value(v);
            } catch (...) {
            }
            return;
        }
        case token_types::expand:
            // The inner tree hangs on the token and not on the child nodes the shadow follows, so
            // no shadow is passed and accesses inside make their own backups.
            opt_expr(static_cast<token_expand*>(tok)->tree, static_cast<token_expand*>(tok)->tree.begin(), mode);
            return;
        case token_types::parallel:
            if (settled::has(tok, settled::trees_folded) && may_skip_folded(mode)) return;
            for (expr_tree& t : static_cast<token_parallel*>(tok)->trees) {
                trim_expr(t, t.begin(), trim_type::normal);
                if (enabled) opt_expr(t, t.begin(), mode);
            }
            // With folding off the elements are still normalised, and the mark says only that, so
            // a later pass with folding on does not skip them.
            settled::mark(tok, enabled ? settled::trees_normalised | settled::trees_folded : settled::trees_normalised);
            return;
        case token_types::array:
            fold_array(tree, n, mode);
            return;
        case token_types::signal:
            break;
        default:
            general_fold(true);
            return;
    }

    const signal_types s = static_cast<token_signal*>(tok)->signal;
    switch (s) {
        case signal_types::dot: {
            // The left operand as it was, to restore it if the access cannot fold.
            // Within an enclosing access's left operand that copy exists already,
            // and a left operand folded when it was built does not change.
            const bool left_settled = n->left && settled::has(n->left->data, settled::root_folded) &&
                                      may_skip_folded(optm_type::fold_namespaces);
            // Stays null when an enclosing access supplies the backup or when the left side was
            // settled earlier; in the second case there is nothing to restore.
            node* own_backup = shadow || left_settled ? nullptr : expr_tree::copy(n->left, nullptr);
            const node* backup = shadow ? shadow_left : own_backup;
            // Frees only the copy made here, on every way out including the throw below. A backup
            // borrowed from the shadow is left to the call that made it.
            struct release {
                node* n;
                ~release() {
                    if (n) expr_tree::free_tree_nodes(n);
                }
            } release_backup{own_backup};
            // The left side is folded with namespaces allowed, so in ns.x the name ns can become a
            // value and x can be looked up in it. The right side is a member name, so it is
            // checked but not folded as a variable.
            opt_expr(tree, n->left, optm_type::fold_namespaces, backup);
            if (!n->right || !n->right->data || n->right->data->get_type() != token_types::id)
                throw compile_error("Wrong member access.");
            if (is_value(n->left)) {
                try {
                    any r;
                    {
                        fold_lock lock;
                        r = rt.member(value_of(n->left), n->right->data);
                    }
                    // A member that is not protected may change later, so the access stays for run
                    // time with its left side folded. The backup is put back only when the lookup
                    // throws.
                    if (r.content && r.content->protect_level >= 1) n->data = new_value(r);
                } catch (...) {
                    if (backup) expr_tree::splice_copy(n->left, backup);
                }
            }
            return;
        }
        case signal_types::choice: {
            opt_expr(tree, n->left, mode, shadow_left);
            node* colon = n->right;
            if (!is_signal(colon, signal_types::pair)) throw compile_error("Wrong choice expression.");
            const node* shadow_colon = shadow_right;
            // Both branches are folded before the condition is looked at, so a malformed member
            // access is reported even in the branch that would be dropped.
            opt_expr(tree, colon->left, mode, shadow_colon ? shadow_colon->left : nullptr);
            opt_expr(tree, colon->right, mode, shadow_colon ? shadow_colon->right : nullptr);
            if (!is_value(n->left)) return;
            const any& cond = value_of(n->left);
            if (!cond.is<bool>()) throw compile_error("Choice condition must be boolean.");
            // In true ? 1 : 2 the node holding 1 hangs below the pair. It moves into n's place,
            // and the choice, its condition, the pair and the 2 are freed.
            node* chosen = cond.unsafe_cval<bool>() ? colon->left : colon->right;
            if (!chosen) return;
            replace_node(tree, n, chosen);
            return;
        }
        case signal_types::fcall:
            opt_expr(tree, n->left, mode, shadow_left);
            opt_expr(tree, n->right, mode, shadow_right);
            fold_call(n);
            return;
        case signal_types::new_object:
            return;
        case signal_types::gcnew_object:
            opt_expr(tree, n->right, mode, shadow_right);
            return;
        // The right side of an arrow is a member name, so only the left side is folded.
        case signal_types::arrow:
            opt_expr(tree, n->left, mode, shadow_left);
            return;
        default:
            // The operands of a mutating signal still fold: x += 1 + 2 becomes x += 3, and the
            // assignment itself waits for run time.
            general_fold(!is_mutation(s));
            return;
    }
}

// Runs a call at compile time when the callee is a value marked foldable and its arguments are
// known. It does not fold the arguments itself; one that is not yet a value ends the attempt and
// leaves the call as it was.
void compiler_type::fold_call(expr_tree::node* n) {
    if (!is_value(n->left) || !n->right || !n->right->data || n->right->data->get_type() != token_types::arglist)
        return;
    const any& f = value_of(n->left);
    const bool foldable = (f.is<callable>() && f.unsafe_val<callable>().kind == callable::foldable) ||
                          (f.is<object_method>() && f.unsafe_val<object_method>().foldable);
    if (!foldable) return;
    const expr_list& trees = static_cast<token_arglist*>(n->right->data)->trees;
    for (const expr_tree& t : trees) {
        const node* root = t.root;
        if (!root || !root->data || is_value(root)) continue;
        // An expanded argument passes when the tree inside it is already a value, since its
        // elements are then known as well.
        if (root->data->get_type() == token_types::expand &&
            is_foldable_operand(static_cast<token_expand*>(root->data)->tree.root))
            continue;
        return;
    }
    fold_host& rt = *folder;
    try {
        any result;
        {
            fold_lock lock;
            args_type args;
            const callable* fn;
            if (f.is<object_method>()) {
                // A method receives its object as the first argument, so calling it with 1 and 2
                // passes object, 1, 2. The fold lock is held, as the object belongs to a constant.
                args.push_back(f.unsafe_val<object_method>().object);
                fn = &f.unsafe_val<object_method>().method.const_val<callable>();
            } else {
                fn = &f.unsafe_val<callable>();
            }
            for (const expr_tree& t : trees) {
                const node* root = t.root;
                if (root && root->data && root->data->get_type() == token_types::expand) {
                    any arr = rt.evaluate(static_cast<token_expand*>(root->data)->tree.root);
                    // Expansion flattens the array into the argument list: expanding [1, 2] and
                    // then passing 3 gives the function three arguments.
                    for (const any& e : arr.const_val<array_type>()) args.push_back(qx::lvalue(e));
                } else {
                    args.push_back(qx::lvalue(rt.evaluate(root)));
                }
            }
            result = fn->func(args);
        }
        n->data = new_value(result);
    } catch (...) {
    }
}

// Works in two passes: the first brings each element to a value or gives up, the second builds the
// array from those values. One element known only at run time keeps the whole array token, though
// folds already made in earlier elements remain.
void compiler_type::fold_array(expr_tree& tree, expr_tree::node* n, optm_type mode) {
    (void)tree;
    const bool enabled = !disable_optimizer && !suspend_optimizer;
    auto& trees = static_cast<token_array*>(n->data)->trees;
    // Elements that were normalised and folded when they were built are only checked.
    const bool built = settled::has(n->data, settled::trees_folded) && may_skip_folded(mode);
    for (expr_tree& t : trees) {
        if (built) {
            // For an expanded element the test applies to the tree inside it, because the expand
            // token itself is not a value.
            const node* root = t.root;
            if (root && root->data && root->data->get_type() == token_types::expand)
                root = static_cast<token_expand*>(root->data)->tree.root;
            if (!is_foldable_operand(root)) return;
            continue;
        }
        if (t.root && t.root->data && t.root->data->get_type() == token_types::expand) {
            expr_tree& inner = static_cast<token_expand*>(t.root->data)->tree;
            trim_expr(inner, inner.begin(), trim_type::normal);
            if (enabled) opt_expr(inner, inner.begin(), mode);
            if (!is_foldable_operand(inner.root)) return;
        } else {
            trim_expr(t, t.begin(), trim_type::normal);
            if (enabled) opt_expr(t, t.begin(), mode);
            if (!is_foldable_operand(t.root)) return;
        }
    }
    fold_host& rt = *folder;
    auto record = [this](const any& v) { record_constant(v); };
    try {
        array_type out;
        // Inner arrays folded from literals: taken over instead of copied (folded_arrays.h).
        std::vector<const token_base*> taken;
        {
            fold_lock lock;
            // The first pass returned on a null root, so here only the token needs testing.
            for (expr_tree& t : trees) {
                if (t.root->data && t.root->data->get_type() == token_types::expand) {
                    any arr = rt.evaluate(static_cast<token_expand*>(t.root->data)->tree.root);
                    // Copying an element may run script code (snapshot.h).
                    for (const any& e : qx_impl::snapshot(arr.const_val<array_type>())) out.push_back(qx::copy(e));
                } else if (folded.take(constants, t.root->data)) {
                    // In [[1, 2], 3] the inner array was folded first and remembered. It is added
                    // as it stands, and its token is noted so that its separate records can be
                    // released afterwards.
                    out.push_back(static_cast<token_value*>(t.root->data)->data);
                    taken.push_back(t.root->data);
                } else {
                    out.push_back(qx::copy(rt.evaluate(t.root)));
                }
            }
        }
        // Reached only when every element was built; an exception above skips the release and
        // leaves n with its array token. The old records of the taken arrays go first, then the
        // elements and finally the array are recorded.
        for (const token_base* t : taken) folded.release_parts(constants, t);
        for (const any& e : out) folded.record(constants, e, record);
        any array = any::make<array_type>(std::move(out));
        folded.record(constants, array, record);
        n->data = new token_value(array);
        // Registers the new token so that an enclosing array literal can take this array over in
        // its turn.
        folded.remember(n->data);
    } catch (...) {
    }
}

}  // namespace qx
