// class define: a `var name = value` (or `link`) of one name, run in a
// compiled body.
//
// A call's scope holds its parameters under their layout (runtime/layout.h).
// The first run of a definition there learns the layout it met and the layout
// of those names followed by its own; every later run that meets the first
// binds its name in the next slot and gives the scope the second, with no
// search: the scope's names then have the same slots and identity in every
// call, so the reads of the name that cached its slot keep it, and the call's
// end keeps the parameters' names for the next call (domain_manager). A scope
// that starts empty (a block's, a call's without parameters) is learned as
// such: its first name gets the layout of that name alone, whatever the
// scope's own identity. A body of definitions then a return gives the records
// back at its return (returning.cpp), and the next run binds a number in the
// record it was given. Anything else takes the general definition.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/runtime.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/holds.h"
#include "statement/statement.h"

namespace qx {
class statement_var;
}

namespace qx::compiled {

class define {
public:
    explicit define(const statement_var& s);
    define(const define&) = delete;
    define& operator=(const define&) = delete;
    ~define();

    // What statement_var::run_impl does after its step hook.
    void operator()(runtime_type& rt) const { (void)run(rt); }
    // The same; true when it ran no script code and released nothing (a number
    // bound in its slot), so it raised no event, armed no step hook and
    // switched no fiber.
    bool run(runtime_type& rt) const;
    // run, its common case inline: a number read from a name, bound in the
    // slot its link gives. Anything else is run's. Spare: the body gives its
    // records back (give_back), so a number is bound in the one given back.
    // Passes: a loop's later pass binds the number where the first pass bound
    // the name, as run_general binds it there.
    template <bool Spare = false, bool Passes = false>
    [[gnu::always_inline]] bool run_inline(runtime_type& rt) const;

    // The layouts the scope had before and after a run that bound the name
    // in its slot; 0 when none was learned.
    scope_identity layout_before() const noexcept {
        const link_of* l = chain.load(std::memory_order_acquire);
        return l ? l->before : 0;
    }
    scope_identity layout_after() const noexcept {
        const link_of* l = chain.load(std::memory_order_acquire);
        return l ? l->after : 0;
    }
    // Takes back the record this definition bound, taken out of its slot at
    // the end of the body: one that nothing else holds, of a number, is kept
    // for the next run to bind again (a number stored in it); anything else
    // is released.
    [[gnu::always_inline]] void give_back(qx_impl::any::proxy* p) const noexcept {
        if (p && p->refcount == 1 && !p->is_rvalue && p->protect_level == 0 && p->data &&
            foreign::first_word(p->data) == core_word<numeric>()) [[likely]]
            p = spare.exchange(p, std::memory_order_acq_rel);
        qx_impl::any::release(p);
    }

private:
    // The definition's chain link, learned on its first run in a layout or in
    // an empty scope.
    struct link_of {
        // The layout the scope has before; never_before for a link from an
        // empty scope (from_empty).
        scope_identity before;
        scope_identity after;
        // The name's kept text and hash, as the key of its slot holds them.
        const std::string* kept;
        std::size_t hash;
        // The slot the name takes.
        std::size_t slot;
        bool from_empty;
    };
    // No scope has it as its identity.
    static constexpr scope_identity never_before = ~scope_identity(0);
    // Whether a link from an empty scope binds in s: s is empty, and its
    // general definition would append the name there (a scope of a block, or
    // of a call without parameters, on its first pass).
    [[gnu::always_inline]] static bool opens_empty(const link_of& l, const domain_type& s) noexcept {
        return l.from_empty && s.size() == 0 && !s.has_index() && !s.redefinable && !s.refuse_redefinition;
    }
    // run for any value and scope.
    template <bool Spare>
    bool run_general(runtime_type& rt) const;
    // The value, settled as settle_defined settles it.
    // plain: set when the value was a number copied in place, nothing run.
    template <bool Spare>
    qx_impl::any value_of(runtime_type& rt, bool& plain) const;
    // What settle_defined does with the value: settle_inline's cases other
    // than a temporary and a number.
    void settle(qx_impl::any& v) const;
    // What settle_defined does with the value, its common cases inline: a
    // temporary is taken as it is, for a var as for a link; a var copies a
    // number into a record of its own, over the shared holder of its value
    // when there is one. A record that nothing else holds is its own copy.
    [[gnu::always_inline]] void settle_inline(qx_impl::any& v) const {
        qx_impl::any::proxy* p = v.content;
        if (p && p->is_rvalue) [[likely]] {
            p->is_rvalue = false;
            return;
        }
        if (!link && p && p->protect_level <= 2 && holder_word(v) == core_word<numeric>()) [[likely]] {
            if (p->refcount == 1 && p->protect_level == 0) return;
            v = qx_impl::any(qx_impl::any::new_record(qx_impl::any::new_holder<numeric>(in_place::read_number(v)), 0));
            return;
        }
        settle(v);
    }
    // Binds value as the general definition does: the scope did not carry before.
    void general(runtime_type& rt, qx_impl::any& value) const;
    // Learns the link for the scope s, when it holds a layout the name extends.
    const link_of* learn(domain_type& s) const;

    const statement_var& src;
    // The name and the value's tree, when the definition is of one name; else
    // null and the whole definition is general.
    var_id* id = nullptr;
    const runtime_type::node* value = nullptr;
    // The value as a name or a number constant, read without its node, when
    // it is one (has_operand) and the definition is a var.
    leaf operand;
    bool has_operand = false;
    // The value as compiled nodes, when it is no operand and the definition
    // is a var; else nullptr, as after miss_limit misses.
    arena nodes;
    mutable std::atomic<const expr*> source{nullptr};
    mutable std::atomic<std::uint32_t> misses{0};
    // has_operand, and the operand a name.
    bool name_operand = false;
    bool link;
    // Learned once; never replaced, so a reader never sees a half-made one.
    mutable std::atomic<const link_of*> chain{nullptr};
    // The learning is tried on runs until then, not forever.
    mutable std::atomic<std::uint32_t> tries{0};
    // A record given back (give_back) for the next run, or null.
    mutable std::atomic<qx_impl::any::proxy*> spare{nullptr};
    // A record of its own holding x: with Spare, the spare one when there is one.
    template <bool Spare>
    [[gnu::always_inline]] qx_impl::any::proxy* number_record(const numeric& x) const {
        // Made first: nothing is taken when it fails.
        qx_impl::any::baseHolder* h = qx_impl::any::new_holder<numeric>(x);
        if (!Spare) return qx_impl::any::new_record(h, 0);
        // Read first: an exchange costs more than a read that finds none.
        qx_impl::any::proxy* p = spare.load(std::memory_order_relaxed);
        if (p && (p = spare.exchange(nullptr, std::memory_order_acquire))) {
            qx_impl::any::baseHolder* old = p->data;
            p->data = h;
            if (!qx_impl::shared_scalars<numeric>::owns(old)) old->kill();
            return p;
        }
        return qx_impl::any::new_record(h, 0);
    }
};

// The value is read first, as run reads it; nothing it does here can run
// script code or change a scope, so the scope is found after it as well.
template <bool Spare, bool Passes>
[[gnu::always_inline]] inline bool define::run_inline(runtime_type& rt) const {
    const link_of* l = chain.load(std::memory_order_acquire);
    if (l && name_operand) [[likely]] {
        const any& rec = operand.ref.get(rt);
        if (rec.content && !rec.content->is_rvalue && rec.content->protect_level <= 2 &&
            holder_word(rec) == core_word<numeric>()) [[likely]] {
            // The innermost scope: the stack is never empty while a statement runs.
            domain_type& s = rt.scopes.fixed_scope(0);
            if (s.identity() == l->before || opens_empty(*l, s)) [[likely]] {
                // A record of its own, over the shared holder of the value when there is one.
                const std::size_t i =
                    s.push_layout_name(l->kept, l->hash, number_record<Spare>(in_place::read_number(rec)), l->after);
                if (id->scope != l->after || id->slot != i) [[unlikely]]
                    cache_in(*id, l->after, i);
                return true;
            }
            if (Passes && s.redefinable) {
                if (any* at = s.at_kept_slot(l->slot, l->kept)) {
                    *at = any(number_record<false>(in_place::read_number(rec)));
                    if (id->scope != s.identity() || id->slot != l->slot) cache_in(*id, s.identity(), l->slot);
                    return false;
                }
            }
        }
    }
    return run_general<Spare>(rt);
}

}  // namespace qx::compiled
