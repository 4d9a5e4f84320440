#include "statement/compiled/define.h"

#include <cstddef>
#include <utility>

#include "compiler/token_tests.h"
#include "quenscript/builtin_rules.h"
#include "quenscript/helpers.h"
#include "quenscript/stack_guard.h"
#include "runtime/layout.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/holds.h"
#include "statement/definitions.h"
#include "statement/resolve/names.h"

namespace qx::compiled {

using namespace token_tests;

namespace {
// Learning a link is a search and, at most once per chain, a new layout: a
// definition that never meets a layout stops trying.
constexpr std::uint32_t learn_limit = 8;
}  // namespace

define::define(const statement_var& s) : src(s), link(s.link) {
    if (tree_walk_only() || names_fixed_off() || member_layouts_off()) return;
    const node* root = s.tree.root;
    if (!root || !is_signal(root->data, signal_types::assign) || !root->left || !root->right) return;
    if (!has_kind(root->left->data, token_types::id)) return;
    id = &static_cast<token_id*>(root->left->data)->id;
    value = root->right;
    has_operand = !link && leaf::of(value, operand);
    name_operand = has_operand && operand.ref.at;
    if (!link && !has_operand) source.store(compile(value, nodes), std::memory_order_relaxed);
}

define::~define() {
    delete chain.load(std::memory_order_relaxed);
    any::release(spare.load(std::memory_order_relaxed));
}

template <bool Spare>
[[gnu::always_inline]] inline any define::value_of(runtime_type& rt, bool& plain) const {
    if (has_operand) [[likely]] {
        if (!operand.ref.at) {
            plain = true;
            return any(number_record<Spare>(operand.c));
        }
        const any& rec = operand.ref.get(rt);
        if (rec.content && !rec.content->is_rvalue && rec.content->protect_level <= 2 &&
            holder_word(rec) == core_word<numeric>()) [[likely]] {
            plain = true;
            return any(number_record<Spare>(in_place::read_number(rec)));
        }
        any v = rec;
        settle_defined(v, link);
        return v;
    }
    if (const expr* nodes_of = source.load(std::memory_order_relaxed)) {
        // Nodes that miss changed nothing: the tree is then evaluated.
        compiled::value nv;
        if ((*nodes_of)(rt, nv)) [[likely]] {
            switch (nv.k) {
                case kind::number:
                    plain = true;
                    return any(number_record<Spare>(nv.n));
                case kind::boolean:
                    plain = true;
                    return any(any::new_record(any::new_holder<bool>(nv.b), 0));
                case kind::record: {
                    any v = *nv.rec;
                    settle_inline(v);
                    return v;
                }
            }
        }
        if (misses.fetch_add(1, std::memory_order_relaxed) + 1 >= miss_limit)
            source.store(nullptr, std::memory_order_relaxed);
    }
    any v = rt.parse_expr(value);
    settle_inline(v);
    return v;
}

bool define::run(runtime_type& rt) const { return run_inline<false, true>(rt); }

template <bool Spare>
bool define::run_general(runtime_type& rt) const {
    if (!id) [[unlikely]] {
        rt.parse_define_var(src.tree.begin(), false, link);
        return false;
    }
    bool plain = false;
    any v = value_of<Spare>(rt, plain);
    // Read after the value: its evaluation may have pushed, popped or bound.
    domain_type& s = rt.scopes.innermost();
    const link_of* l = chain.load(std::memory_order_acquire);
    if (!l) [[unlikely]]
        l = learn(s);
    if (l && (s.identity() == l->before || opens_empty(*l, s))) [[likely]] {
        const std::size_t i = s.push_layout_name(l->kept, l->hash, std::exchange(v.content, nullptr), l->after);
        // Every run after the first binds the same slot under the same identity.
        if (id->scope != l->after || id->slot != i) [[unlikely]]
            cache_in(*id, l->after, i);
        return plain;
    }
    // A loop's later pass: the general definition rebinds the name where the
    // first pass bound it, whatever the scope's identity since.
    if (l && s.redefinable && s.at_kept_slot(l->slot, l->kept)) {
        s.slot(l->slot) = std::move(v);
        if (id->scope != s.identity() || id->slot != l->slot) cache_in(*id, s.identity(), l->slot);
        return false;
    }
    general(rt, v);
    return false;
}

// The rest of settle_inline: a var copies a pointer as its holder's
// duplicate does, to the shared null holder or a holder of its own sharing
// the target, and checks the stack as a copy checks it. A record that nothing
// else holds is its own copy.
void define::settle(any& v) const {
    if (!link && v.content && v.content->protect_level <= 2 && holder_word(v) == core_word<pointer>()) {
        qx_impl::check_stack();
        if (v.content->refcount == 1 && v.content->protect_level == 0) return;
        const pointer& p = static_cast<const any::holder<pointer>*>(v.content->data)->held;
        any::baseHolder* h = p.target.content ? any::new_holder<pointer>(p) : null_holder;
        v = any(any::new_record(h, 0));
        return;
    }
    settle_defined(v, link);
}

void define::general(runtime_type& rt, any& v) const { rt.scopes.add_var_no_return(*id, v, false); }

const define::link_of* define::learn(domain_type& s) const {
    if (tries.load(std::memory_order_relaxed) >= learn_limit) return nullptr;
    tries.fetch_add(1, std::memory_order_relaxed);
    // A layout as identity: exactly its names, in its slots. A name there
    // already is the general definition's (its refusal included). An empty
    // scope is learned as such, whatever its identity.
    const scope_identity before = s.identity();
    const std::size_t n = s.size();
    const bool from_empty = n == 0;
    if ((!from_empty && !is_layout_identity(before)) || s.has_index() || n + 1 > domain_type::small_limit ||
        s.redefinable || s.refuse_redefinition || s.contains_hashed(*id))
        return nullptr;
    scope_key keys[domain_type::small_limit];
    for (std::size_t i = 0; i < n; ++i) keys[i] = s.key(i);
    keys[n] = scope_key{id->hashed(), n, id->kept()};
    const scope_identity after = layout_of(keys, n + 1);
    if (!after) return nullptr;
    auto* fresh = new link_of{from_empty ? never_before : before, after, keys[n].name, keys[n].hash, n, from_empty};
    const link_of* seen = nullptr;
    if (chain.compare_exchange_strong(seen, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return seen;
}

// run_inline's two cases: a body that gives its records back, and any other.
template bool define::run_general<false>(runtime_type& rt) const;
template bool define::run_general<true>(runtime_type& rt) const;

}  // namespace qx::compiled
