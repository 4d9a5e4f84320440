#include "statement/compiled/native_call.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "quenscript/cni/marked.h"
#include "quenscript/stack_guard.h"
#include "runtime/direct_methods.h"
#include "runtime/eval/direct_args.h"
#include "runtime/eval/member_calls.h"
#include "runtime/eval/member_rule.h"
#include "runtime/layout.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/member_place.h"
#include "statement/function/call_args.h"

namespace qx::compiled {

namespace {

using node = runtime_type::node;

// What a site found last: for receivers whose holder is exactly of this type,
// the callable in the slot of the type's table that the member's identifier
// caches, held by the holder `method`, and the routine that runs it from an
// array of arguments: the core's direct routine, else the wrapped native. The
// holder is pinned while it is remembered, so no other holder takes its
// address: comparing the slot's holder with it is the whole check of the
// callable. One table per thread, indexed by the site's node.
struct native_site {
    const node* site = nullptr;
    const token_base* member = nullptr;
    const std::type_info* receiver = nullptr;
    const std::shared_ptr<name_space>* table = nullptr;
    any::baseHolder* method = nullptr;
    direct_method_fn direct = nullptr;
    direct_test_fn test = nullptr;
    const qx_impl::cni* native = nullptr;
    // The receiver as a member place (`this.items`, `p->v`), when it is one.
    place receiver_at;
    bool by_place = false;
};

constexpr std::size_t native_site_count = 256;

// On the heap: a module's copy of the core has room for a pointer per thread,
// not for a table.
thread_local native_site* native_sites = nullptr;

[[gnu::noinline, gnu::cold]] native_site* make_native_sites() {
    struct owner {
        std::unique_ptr<native_site[]> table{new native_site[native_site_count]};
        ~owner() {
            for (std::size_t i = 0; i < native_site_count; ++i) unpin_callable_holder(table[i].method);
        }
    };
    thread_local owner kept;
    native_sites = kept.table.get();
    return native_sites;
}

[[gnu::always_inline]] inline native_site& native_site_of(const node* n) {
    native_site* sites = native_sites;
    if (!sites) [[unlikely]]
        sites = make_native_sites();
    const auto p = reinterpret_cast<std::uintptr_t>(n);
    return sites[((p >> 4) ^ (p >> 12)) & (native_site_count - 1)];
}

// After a general call at n: the callable the receiver's type table holds in
// the slot the member's identifier caches (the general lookup cached it there
// when it found the member), when it is a plain or foldable callable with a
// routine that takes an array. Anything else leaves the entry as it is.
[[gnu::noinline]] void learn(const node* n, const any& object, const token_base* member) {
    if (!object.content || !member || member->type() != token_types::id || member_layouts_off()) return;
    const member_rule rule = member_rule_of(object);
    if (rule != member_rule::extension && rule != member_rule::hash_map) return;
    any::baseHolder* receiver = object.content->data;
    const std::shared_ptr<name_space>& table = receiver->get_ext();
    if (!table) return;
    const var_id& id = static_cast<const token_id*>(member)->id;
    if (id.scope != table->scope->identity()) return;
    const any& f = table->scope->slot(id.slot);
    // A module's callables too: their holders are of the module's copy.
    if (!f.is<callable>()) return;
    const callable& c = f.unsafe_val<callable>();
    if (c.kind != callable::plain && c.kind != callable::foldable) return;
    any::baseHolder* h = f.content->data;
    const direct_method_fn direct = direct_method_of(h);
    const qx_impl::cni* native = direct ? nullptr : qx_impl::native_target(c);
    if (!direct && !native) return;
    native_site& e = native_site_of(n);
    pin_callable_holder(h);
    any::baseHolder* old = e.method;
    e = native_site{n, member, &typeid(*receiver), &table, h, direct, direct ? direct_test_of(h) : nullptr, native, {}, false};
    e.by_place = place::of(n->left->left, e.receiver_at);
    unpin_callable_holder(old);
}

// A call the site's entry did not answer: the general member call, as the
// operator's handler makes it, then what it found remembered.
[[gnu::noinline]] any general_then_learn(runtime_type& rt, const node* n, const any& object, token_base* member,
                                         token_base* arguments) {
    any result = rt.parse_member_call(object, member, arguments);
    learn(n, object, member);
    return result;
}

// The site's arguments after the object, each as a call's argument vector
// holds it (call_args.h: the general path for all but the shapes read in place).
template <std::size_t Count, class Args>
[[gnu::always_inline]] inline void hold_arguments(runtime_type& rt, const node* n, Args& args) {
    if constexpr (Count != 0) {
        const expr_list& trees = static_cast<const token_arglist*>(n->right->data)->trees;
        if constexpr (Count == 1) {
            call_args::push(rt, trees.front().root, args);
        } else if constexpr (Count == 2) {
            call_args::push(rt, trees.front().root, args);
            call_args::push(rt, trees.back().root, args);
        } else {
            call_args::eval(rt, trees, args);
        }
    }
}

// The method the entry e found for the site n, when it still answers for
// object and member: the receiver's holder type, the type's table and the
// slot's holder as they were learnt. Null otherwise.
[[gnu::always_inline]] inline const any* entry_method(const native_site& e, const node* n, token_base* member,
                                                      const any& object) {
    if (e.site != n || e.member != member || !object.content || e.receiver != &typeid(*object.content->data))
        [[unlikely]]
        return nullptr;
    const var_id& id = static_cast<const token_id*>(member)->id;
    const name_space* ns = e.table->get();
    if (!ns || id.scope != ns->scope->identity()) [[unlikely]]
        return nullptr;
    const any& f = ns->scope->slot(id.slot);
    return f.content && f.content->data == e.method ? &f : nullptr;
}

// The call at the site n of Count arguments on the receiver object: the
// entry checked, then the routine found called on the object and the
// arguments, both held in place. The routine and the holder are read before
// the arguments, which may run script code that meets this site again; the
// general call holds the method it found before its arguments the same way. A
// wrapped native's holder is pinned for the call, as run_callable pins it.
// Held: object is a handle of the site's own, else a name's record, which an
// argument may rebind (it is copied before any argument runs).
template <std::size_t Count, bool Held>
[[gnu::always_inline]] inline any call_entry(runtime_type& rt, const node* n, const native_site& e, const any& object) {
    token_base* member = n->left->right ? n->left->right->data : nullptr;
    if (const any* f = entry_method(e, n, member, object)) [[likely]] {
        held_handles<Count + 1> args;
        args.push(object);
        if (const direct_method_fn direct = e.direct) {
            hold_arguments<Count>(rt, n, args);
            return direct(args.v, Count + 1);
        }
        const qx_impl::cni* native = e.native;
        const callable_pin pin{f->unsafe_val<callable>(), e.method};
        hold_arguments<Count>(rt, n, args);
        return native->call_held(args.v, Count + 1);
    }
    token_base* arguments = n->right ? n->right->data : nullptr;
    if constexpr (Held) {
        return general_then_learn(rt, n, object, member, arguments);
    } else {
        const any held = object;
        return general_then_learn(rt, n, held, member, arguments);
    }
}

// The same, the site's entry found here.
template <std::size_t Count, bool Held>
[[gnu::always_inline]] inline any call_at(runtime_type& rt, const node* n, const any& object) {
    return call_entry<Count, Held>(rt, n, native_site_of(n), object);
}

// Whether the call's head l is still a `.`: the token this site was decoded
// for, unless a fold changed it.
[[gnu::always_inline]] inline bool dot_head(const node* l) noexcept {
    const token_base* head = l ? l->data : nullptr;
    return head && head->type() == token_types::signal &&
           static_cast<const token_signal*>(head)->signal == signal_types::dot;
}

// The site a.name(...) of Count arguments, its receiver evaluated as the
// operator's handler evaluates it: a name (Name) read in place, anything else
// into a handle.
template <std::size_t Count, bool Name>
any on_native_site(runtime_type& rt, const node* n) {
    // What the operator's handler checks before its operands.
    qx_impl::check_stack();
    const node* l = n->left;
    if (!dot_head(l)) [[unlikely]]
        return runtime_type::general_call()(rt, n);
    if constexpr (Name) {
        const node* r = l->left;
        if (!r || !r->data || r->data->type() != token_types::id) [[unlikely]]
            return runtime_type::general_call()(rt, n);
        return call_at<Count, false>(rt, n, rt.name_at(r));
    } else {
        const any object = rt.parse_expr(l->left);
        return call_at<Count, true>(rt, n, object);
    }
}

// The site a.name(...) of Count arguments whose receiver is a member place
// of N members, indexed or not (Ix): read in place from the site's entry, as
// the general member read reaches it, for a call as on a name's record. A
// place that is not read in place (another layout, a member function, no
// instance) is evaluated by the operator's handler, as before.
template <std::size_t Count, int N, int Ix>
any on_native_place(runtime_type& rt, const node* n) {
    qx_impl::check_stack();
    const node* l = n->left;
    if (!dot_head(l)) [[unlikely]]
        return runtime_type::general_call()(rt, n);
    const native_site& e = native_site_of(n);
    if (e.site == n && e.by_place && e.receiver_at.members == N && e.receiver_at.indexed == (Ix == 1)) [[likely]]
        if (const any* o = e.receiver_at.reach<N, Ix>(rt)) [[likely]]
            return call_entry<Count, false>(rt, n, e, *o);
    const any object = rt.parse_expr(l->left);
    return call_at<Count, true>(rt, n, object);
}

// The site n as a condition, its receiver a name: as on_native_site<Count,
// true>, but a wrapped native whose result is a boolean answers 0 or 1
// without a record; any other call leaves its value in other and answers -1.
// A site the entry does not answer is evaluated by its own handler, which
// reads the name again (no effects) and learns what it calls.
template <std::size_t Count>
int native_condition(runtime_type& rt, const node* n, any& other) {
    qx_impl::check_stack();
    const node* l = n->left;
    const node* r = l ? l->left : nullptr;
    if (dot_head(l) && r && r->data && r->data->type() == token_types::id) [[likely]] {
        const any& object = rt.name_at(r);
        token_base* member = l->right ? l->right->data : nullptr;
        const native_site& e = native_site_of(n);
        if (const any* f = entry_method(e, n, member, object)) [[likely]] {
            held_handles<Count + 1> args;
            args.push(object);
            if (const direct_method_fn direct = e.direct) {
                const direct_test_fn test = e.test;
                hold_arguments<Count>(rt, n, args);
                if (test) return test(args.v, Count + 1, other);
                other = direct(args.v, Count + 1);
                return -1;
            }
            const qx_impl::cni* native = e.native;
            const callable_pin pin{f->unsafe_val<callable>(), e.method};
            hold_arguments<Count>(rt, n, args);
            return native->call_test(args.v, Count + 1, other);
        }
    }
    other = rt.eval_node(n);
    return -1;
}

static_assert(member_call_capacity == 6, "a handler for every count of arguments that fits");
template <bool Name>
constexpr runtime_type::eval_handler native_sites_by_count[] = {
    on_native_site<0, Name>, on_native_site<1, Name>, on_native_site<2, Name>,
    on_native_site<3, Name>, on_native_site<4, Name>, on_native_site<5, Name>};

template <int N, int Ix>
constexpr runtime_type::eval_handler native_places_by_count[] = {
    on_native_place<0, N, Ix>, on_native_place<1, N, Ix>, on_native_place<2, N, Ix>,
    on_native_place<3, N, Ix>, on_native_place<4, N, Ix>, on_native_place<5, N, Ix>};

// The handler for a site of count arguments whose receiver is the place p.
runtime_type::eval_handler native_place_site(const place& p, std::size_t count) noexcept {
    if (p.members == 1) return p.indexed ? native_places_by_count<1, 1>[count] : native_places_by_count<1, 0>[count];
    return p.indexed ? native_places_by_count<2, 1>[count] : native_places_by_count<2, 0>[count];
}

constexpr native_condition_fn native_conditions_by_count[] = {
    native_condition<0>, native_condition<1>, native_condition<2>,
    native_condition<3>, native_condition<4>, native_condition<5>};

}  // namespace

native_condition_fn native_condition_for(const node* n) noexcept {
    const node* l = n ? n->left : nullptr;
    const token_base* receiver = l && l->left ? l->left->data : nullptr;
    if (tree_walk_only() || member_layouts_off() || !dot_head(l) || !receiver || receiver->type() != token_types::id)
        return nullptr;
    const expr_list* trees;
    const std::size_t count = member_arguments_fit(n->right ? n->right->data : nullptr, trees);
    if (count == no_member_fit || count >= std::size(native_conditions_by_count)) return nullptr;
    return native_conditions_by_count[count];
}

runtime_type::eval_handler native_site_for(const node* n) noexcept {
    const node* l = n ? n->left : nullptr;
    if (tree_walk_only() || member_layouts_off() || !dot_head(l)) return runtime_type::general_call();
    const expr_list* trees;
    const std::size_t count = member_arguments_fit(n->right ? n->right->data : nullptr, trees);
    if (count == no_member_fit || count >= std::size(native_sites_by_count<true>)) return runtime_type::general_call();
    const token_base* receiver = l->left ? l->left->data : nullptr;
    if (receiver && receiver->type() == token_types::id) return native_sites_by_count<true>[count];
    if (place p; place::of(l->left, p)) return native_place_site(p, count);
    return native_sites_by_count<false>[count];
}

}  // namespace qx::compiled
