// Operands that are names or constants (and array elements, see element()),
// read in place. Reading one runs no code and changes no scope, so two of them
// can be read by reference, right before left as the dispatcher does, and stay
// valid together. Only numbers, booleans and texts appended in place are worked
// on that way: an operator on anything else may run script code (an `equal`
// member, a finalizer) that rebinds the name, so it gets its own handles.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "quenscript/foreign_layouts.h"
#include "runtime/runtime.h"
#include "runtime/structure.h"

namespace qx::leaf {

// The object a member read reaches: o itself through a dot, the target of the
// pointer o through an arrow (nullptr when o holds no pointer).
[[gnu::always_inline]] inline const any* member_object(const any& o, bool arrow) noexcept {
    if (!arrow) return &o;
    // This core's pointer holder by its first word, without its type_info.
    if (o.content && foreign::first_word(o.content->data) == foreign::holders.pointer) [[likely]]
        return &o.unsafe_val<pointer>().target;
    return o.is<pointer>() ? &o.unsafe_val<pointer>().target : nullptr;
}

// The slot of the member id in the instance o, one of this copy's structures
// (told by the holder's type alone: any other holder, a module's structures
// included, gets nullptr), readable and carrying the layout (or, layouts
// apart, the scope) the identifier cached; else nullptr. The slot may hold a
// member function, which instance_member turns away.
[[gnu::always_inline]] inline const any* instance_slot(const any& o, const var_id& id) noexcept {
    if (!o.content || &typeid(*o.content->data) != &typeid(any::holder<structure>) || o.content->protect_level > 1)
        return nullptr;
    const domain_type& members = *o.unsafe_val<structure>().scope;
    if (id.scope != members.identity()) return nullptr;
    const any* s = &members.slot(id.slot);
    // A reference's address: callers need not test it.
    if (!s) __builtin_unreachable();
    return s;
}

namespace detail {
// The first words of this core's holders of arrays, instances and texts, the
// common members besides numbers, learnt from the first of each that the long
// test below met (a holder's first word names its exact type); null until
// then, which no holder carries. Relaxed: every writer stores the same word.
[[gnu::visibility("hidden")]] extern std::atomic<const void*> plain_member_words[3];
// The long test, which learns those words.
bool holds_member_function_slow(const any& v) noexcept;
}  // namespace detail

// Whether v holds a member function, which a member read binds to its object.
// This copy's numbers, pointers, booleans, arrays, instances and texts are told
// by their holder's first word; any other holder takes the long test.
[[gnu::always_inline]] inline bool holds_member_function(const any& v) noexcept {
    if (!v.content) return false;
    // A number of this core, the most common member, by its first word.
    const void* w = foreign::first_word(v.content->data);
    if (w == foreign::holders.number) [[likely]]
        return false;
    if (w == foreign::holders.pointer || w == foreign::holders.boolean) return false;
    using detail::plain_member_words;
    if (w == plain_member_words[0].load(std::memory_order_relaxed) ||
        w == plain_member_words[1].load(std::memory_order_relaxed) ||
        w == plain_member_words[2].load(std::memory_order_relaxed))
        return false;
    return detail::holds_member_function_slow(v);
}

// What the general member read of id in o reaches, read in place: the slot
// instance_slot gives, unless it holds a member function; else nullptr,
// having changed nothing.
[[gnu::always_inline]] inline const any* instance_member(const any& o, const var_id& id) noexcept {
    const any* v = instance_slot(o, id);
    return v && !holds_member_function(*v) ? v : nullptr;
}

// What a compiled node may make of a library property: this core's own
// properties that read their container and nothing else, so that reading one
// runs no script code and changes nothing (an error is read as a miss).
enum class property_kind : std::uint8_t {
    none,         // any other property: the general read's
    array_size,   // read in place
    text_size,    // read in place
    array_back,   // the element itself; an empty array is a miss
    array_front,  // the same
    direct_size,  // a list's, map's or set's size, by its direct routine
};

// The property member (an identifier) of o, the receiver itself (a pointer's
// target already taken), read for a compiled node where the general read
// would run the property's direct routine on o: 1 with a number into n, 2
// with a record into rec (an element of o, valid until anything but a
// compiled node runs); 0 for anything else, having changed nothing but the
// site's memory of the property, which the general read would also make.
// A site's copy of the first entry it found for a property read in place (a
// size of an array or text, an array's ends), kept by the site's node: a read
// checks it as the table's entry is checked (the receiver's holder type, its
// type's table, the slot, the property's holder) without finding the entry.
struct property_memo {
    const std::type_info* receiver = nullptr;
    const std::shared_ptr<name_space>* ext = nullptr;
    const any::baseHolder* property = nullptr;
    property_kind kind = property_kind::none;
};

// A node's memo: set once, by the first read that found such an entry, and
// then never changed, so that threads sharing the node read it whole.
class property_memo_slot {
public:
    property_memo_slot() = default;
    property_memo_slot(const property_memo_slot&) = delete;
    property_memo_slot& operator=(const property_memo_slot&) = delete;
    ~property_memo_slot() { delete p.load(std::memory_order_relaxed); }
    [[gnu::always_inline]] const property_memo* get() const noexcept { return p.load(std::memory_order_acquire); }
    // Keeps m unless a memo is kept already.
    void keep(const property_memo& m) const noexcept;

private:
    mutable std::atomic<const property_memo*> p{nullptr};
};

// memo: the reading node's, which the first entry found for a property read
// in place is kept in.
int property_in_place(const any& o, const token_base* member, numeric& n, const any*& rec,
                      const property_memo_slot* memo = nullptr);

// o.m or p->m at n, a signal node (any other signal gives nullptr), where o
// (or p) is such a leaf holding a structure (or a pointer to one) whose layout
// the member's identifier cached: the member's slot, as the dispatcher's
// member access reaches it. Else nullptr, having changed nothing: a member
// function (read as a bound method), a miss of the cache or a protected
// instance take the general path, which also refreshes the cache and raises
// the errors. Never with member layouts off (layout.h).
const any* member(runtime_type& rt, const runtime_type::node* n);

// The handler of a dot or arrow node while member layouts are on: the member
// read in place (member()) handed back as a handle of its own, which is what
// the operator gives for a member that is no member function; anything else
// takes the operator's own steps.
any on_member_read(runtime_type& rt, const runtime_type::node* n);

// Whether the dot or arrow node n may be read by member(): its object a name
// or a member read itself, its member a name. Any other node keeps the
// operator's handler (a[i].size, f().x), which member() would turn away on
// every evaluation.
[[gnu::always_inline]] inline bool member_read_fits(const runtime_type::node* n) noexcept {
    const token_base* m = n->right ? n->right->data : nullptr;
    const token_base* o = n->left ? n->left->data : nullptr;
    if (!m || m->type() != token_types::id || !o) return false;
    if (o->type() == token_types::id) return true;
    if (o->type() != token_types::signal) return false;
    const signal_types s = static_cast<const token_signal*>(o)->signal;
    return s == signal_types::dot || s == signal_types::arrow;
}

// The value a name or constant at n stands for (or a member of one, see
// member()), or nullptr for any other node.
[[gnu::always_inline]] inline const any* value(runtime_type& rt, const runtime_type::node* n) {
    token_base* t = n ? n->data : nullptr;
    if (!t) return nullptr;
    if (t->type() == token_types::id) {
        any* v = &rt.name_at(n);
        // A reference: callers need not test it.
        if (!v) __builtin_unreachable();
        return v;
    }
    if (t->type() == token_types::value) return &static_cast<token_value*>(t)->data;
    if (t->type() == token_types::signal) {
        const signal_types s = static_cast<token_signal*>(t)->signal;
        if (s == signal_types::dot || s == signal_types::arrow) return member(rt, n);
    }
    return nullptr;
}

// a[i] at n, where a and i are names or constants and a holds an array: the
// element, as the dispatcher reaches it (index read first, the same errors, and
// a read past the end grows the array as it does). Else nullptr, having changed
// nothing: a is read but is no array, or n is no such access.
const any* element(runtime_type& rt, const runtime_type::node* n);

// Both operands of a binary operator, when both are such leaves; else nothing.
struct pair {
    const any* l = nullptr;
    const any* r = nullptr;
    explicit operator bool() const noexcept { return l != nullptr; }
    // The operands as numbers, for a pair from number_operands.
    const numeric& ln() const noexcept { return l->unsafe_cval<numeric>(); }
    const numeric& rn() const noexcept { return r->unsafe_cval<numeric>(); }
};
[[gnu::always_inline]] inline pair operands(runtime_type& rt, const runtime_type::node* n) {
    const any* r = value(rt, n->right);
    if (!r) return {};
    const any* l = value(rt, n->left);
    if (!l) return {};
    return {l, r};
}

// As operands, when both also hold numbers; else nothing (and the operator takes
// its general path, which reads them again: reading a name twice gives the same,
// or the same error). Each is tested before the next is read.
[[gnu::always_inline]] inline pair number_operands(runtime_type& rt, const runtime_type::node* n) {
    const any* r = value(rt, n->right);
    if (!r || !r->is<numeric>()) return {};
    const any* l = value(rt, n->left);
    if (!l || !l->is<numeric>()) return {};
    return {l, r};
}

}  // namespace qx::leaf
