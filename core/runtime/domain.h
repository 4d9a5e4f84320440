// One scope: names mapped to slot indexes, and the slots holding the values.
// A small scope keeps its names in a key array beside the slots and finds them by
// a linear scan on the hashes; only a big scope builds a hash map. Storage of
// emptied scopes is kept per thread and handed to the next scope, so a call's
// scope costs no allocation once the program runs. A name, once found, is reached
// again by index alone: identifiers cache the slot together with the scope's
// identity and trust the cache only while the scope still carries that identity.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lexer/var_id.h"
#include "quenscript/any.h"
#include "quenscript/hash_map.h"
#include "runtime/layout.h"
#include "runtime/scope_stack.h"

namespace qx {

using qx_impl::any;

// Identities are taken per thread in blocks from a counter that starts at a random
// point per copy of the core, so identities made by a module's copy never meet the
// host's, and no two threads ever hand out the same one.
namespace detail {
// This thread's block of identities (see new_scope_identity).
extern thread_local constinit scope_identity next_identity;
extern thread_local constinit scope_identity block_end;
scope_identity take_identity_block() noexcept;
}  // namespace detail

inline scope_identity new_scope_identity() noexcept {
    if (detail::next_identity == detail::block_end) [[unlikely]]
        return detail::take_identity_block();
    return detail::next_identity++;
}

// New bindings of names, counted by the slot of the name's hash (var_id::slot_of);
// the last slot is never counted. A search of a scope stack keeps the count with
// the binding it found: while the count stands, no scope anywhere has bound a name
// of that slot since, so the binding is still the innermost one. Relaxed: a scope
// stack is used by one thread; the counts are shared only to stay well defined.
extern std::atomic<std::uint64_t> binding_counts[var_id::never_counted + 1];

inline void count_binding_in(std::uint32_t slot) noexcept {
    std::atomic<std::uint64_t>& c = binding_counts[slot];
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
inline void count_binding(std::size_t hash) noexcept { count_binding_in(var_id::slot_of(hash)); }

// Counts what may move the records of a scope's names or put another scope
// where a stack had one, besides pushes and pops above it: a scope's records
// moved to larger storage, a scope moved or emptied in place, the active stack
// switched. A loop that keeps the records its names read (compiled/found.h)
// finds them again once this has changed. Counted by every thread alike.
extern std::atomic<std::uint64_t> scope_changes;
inline void count_scope_change() noexcept { scope_changes.fetch_add(1, std::memory_order_relaxed); }

// How far out from the innermost scope a name may be read by its fixed depth:
// a stack of scopes keeps this many empty scopes below its first, so that read
// needs no test of the stack's depth (scope_stack.h).
inline constexpr std::size_t fixed_depth_limit = 16;

// A growable array of scopes that keeps popped scopes for the next push; growing
// it relocates (and so renews) its scopes.
template <class T>
using stack_type = retaining_stack<T, fixed_depth_limit>;

// One name of a scope: its hash (compared first), its slot and its kept text
// (name_table.h), which the key refers to rather than copies. Compared by hash, then
// by address of the text, then by the text itself: a scope made by a module's copy
// of the core keeps its names in that copy's table.
struct scope_key {
    std::size_t hash;
    std::uint64_t index;
    const std::string* name;
};

class domain_type {
public:
    using name_map = flat_hash_map<std::string, std::uint64_t, name_hash, name_eq>;
    // Scopes with more names than this find them through a hash map.
    static constexpr std::size_t small_limit = 16;

    // The names in slot order, as (name, slot index) pairs.
    class entry_range {
    public:
        class iterator {
        public:
            explicit iterator(const scope_key* p) : p(p) {}
            std::pair<const std::string&, std::uint64_t> operator*() const { return {*p->name, p->index}; }
            iterator& operator++() {
                ++p;
                return *this;
            }
            bool operator==(const iterator& o) const { return p == o.p; }
            bool operator!=(const iterator& o) const { return p != o.p; }

        private:
            const scope_key* p;
        };
        entry_range(const scope_key* b, const scope_key* e) : b(b), e(e) {}
        iterator begin() const { return iterator(b); }
        iterator end() const { return iterator(e); }
        std::size_t size() const { return std::size_t(e - b); }
        bool empty() const { return b == e; }

    private:
        const scope_key* b;
        const scope_key* e;
    };

    domain_type();
    // Same names and indexes, slots sharing the source's records, own identity.
    domain_type(const domain_type& other);
    // Relocation: the new place gets a new identity, the old one loses its scope.
    domain_type(domain_type&& other) noexcept;
    domain_type& operator=(domain_type&& other) noexcept;
    domain_type& operator=(const domain_type&) = delete;
    ~domain_type();

    // --- definitions ----------------------------------------------------------
    // True when the name is now bound to the value; false (nothing changed) when
    // the name exists, the scope is not redefinable and override is false.
    bool add_var_optimal(std::string_view name, const any& value, bool override_);
    // As above through an identifier, whose hash is computed once; caches the slot.
    bool add_var_optimal(var_id& id, const any& value, bool override_);
    // Binds or rebinds the name.
    void domain_add_var_local(std::string_view name, const any& value);
    // Binds or rebinds the identifier's name here and caches slot and identity.
    void domain_add_var_by_id(var_id& id, const any& value);
    // Binds n distinct names the scope surely does not hold yet (the parameters of
    // a fresh call scope) to their values, given by kept text and hash: no search,
    // no copy of a name. layout: the layout identity of exactly those names in
    // that order (layout_of), taken as the scope's identity, or 0.
    void bind_new(const kept_name* names, const any* values, std::size_t n, scope_identity layout = 0) {
        bind_new_as<false>(names, values, n, layout);
    }
    // As bind_new, taking the values: the handles move (a parameter still shares
    // its argument's record), leaving the caller's entries empty or as they were.
    void bind_new_taking(const kept_name* names, any* values, std::size_t n, scope_identity layout = 0) {
        bind_new_as<true>(names, values, n, layout);
    }

    // --- lookups --------------------------------------------------------------
    // Cached slot when the identifier last resolved here, else by name (refreshing
    // slot and identity, never the depth).
    any& get_var(var_id& id) {
        if (id.scope == serial) [[likely]]
            return slots[id.slot];
        return get_var_slow(id);
    }
    // For callers that found the name here already: sets the depth, then as get_var.
    any& get_var_no_check(var_id& id, std::uint64_t depth);
    any& get_var(std::string_view name);
    const any& get_var(std::string_view name) const;
    std::uint64_t get_slot_id(std::string_view name) const;

    // --- inspection -----------------------------------------------------------
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    bool contains_hashed(var_id& id) const { return find(id) != nullptr; }
    // The slot index of the name, or nullptr (valid until the scope changes).
    const std::uint64_t* find(std::string_view name) const { return find(name, std::hash<std::string_view>{}(name)); }
    const std::uint64_t* find(std::string_view name, std::size_t hash) const {
        if (!(name_bits & name_bit(hash))) return nullptr;
        if (index) [[unlikely]]
            return find_mapped(name, hash);
        for (const scope_key& k : keys)
            if (k.hash == hash && *k.name == name) return &k.index;
        return nullptr;
    }
    // As above for an identifier: a key holding the identifier's kept text matches
    // without comparing the text.
    const std::uint64_t* find(var_id& id) const {
        const std::size_t hash = id.hashed();
        if (!(name_bits & name_bit(hash))) return nullptr;
        if (index) [[unlikely]]
            return find_mapped(id.name, hash);
        const std::string* kept = id.kept();
        for (const scope_key& k : keys)
            if (k.hash == hash && (k.name == kept || *k.name == id.name)) return &k.index;
        return nullptr;
    }
    // The slot the identifier cached, when this scope binds its name there (a call
    // scope binds its parameters in the same slots every call); else nullptr.
    any* at_cached_slot(var_id& id) {
        if (id.slot >= keys.size()) return nullptr;
        const scope_key& k = keys[id.slot];
        if (k.index != id.slot) return nullptr;
        if (k.name != id.kept() && (k.hash != id.hashed() || *k.name != id.name)) return nullptr;
        return &slots[id.slot];
    }
    // As at_cached_slot, by the address of the kept text alone: the common case of
    // a parameter or local read again in a new call of the same function.
    // A key's text is never null, so an identifier that has not found its kept
    // text yet never matches.
    any* at_cached_kept_slot(const var_id& id) noexcept {
        if (id.slot >= keys.size() || keys[id.slot].name != id.kept_if_known()) return nullptr;
        return &slots[id.slot];
    }
    // The slot at i when it holds the kept text kept (never null for a key), else
    // nullptr. Keys and slots always have the same length: the slots' is the
    // cheaper to work out.
    any* at_kept_slot(std::uint64_t i, const std::string* kept) noexcept {
        if (i >= slots.size() || keys.data()[i].name != kept) return nullptr;
        return &slots[i];
    }
    entry_range entries() const noexcept { return {keys.data(), keys.data() + keys.size()}; }
    const scope_key& key(std::size_t i) const noexcept { return keys[i]; }
    std::uint64_t bits() const noexcept { return name_bits; }
    std::size_t size() const noexcept { return slots.size(); }
    bool has_index() const noexcept { return index != nullptr; }
    any& slot(std::uint64_t i) noexcept { return slots[i]; }
    const any& slot(std::uint64_t i) const noexcept { return slots[i]; }
    scope_identity identity() const noexcept { return serial; }
    // A structure instance's scope, never on a scope stack, may take the layout
    // of its names (layout.h) as its identity, shared with every instance scope
    // holding the same names in the same slots: an identifier that cached a slot
    // on one of them then reads it on all of them. The first new name gives the
    // scope an identity of its own again; copies and moves never share one.
    void take_layout() noexcept {
        if (const scope_identity l = layout_of(keys.data(), keys.size())) serial = l;
    }
    bool shares_identity() const noexcept { return is_layout_identity(serial); }
    // Gives this empty scope the names keys[0..n) (the key at i naming slot i),
    // whose name bits are bits, with null values, and the layout identity given
    // (0: keeps its own); the caller then stores each value in its slot. Only for
    // a structure instance's scope, which no scope stack holds: no binding is counted.
    void open_members(const scope_key* from, std::size_t n, std::uint64_t bits, scope_identity layout);

    // Empties the scope and gives it a new identity, so identifiers cached on it
    // before can never read a stale or out-of-range slot. That identity serves the
    // scope's next use too: a popped scope is emptied last (scope_stack.h), and an
    // empty scope has nothing for an identifier to cache, so a push needs no other.
    // Values are released after the scope is already empty, so finalizers that run
    // meanwhile never see a half-emptied scope, and may even relocate it.
    void clear() noexcept {
        // Most often a call's scope with its one or two parameters.
        const std::size_t n = slots.size();
        if (n <= 2 && !index) [[likely]] {
            // Each slot is emptied before it is dropped, so dropping it releases nothing.
            any::proxy* first = nullptr;
            any::proxy* second = nullptr;
            if (n == 2) {
                second = std::exchange(slots[1].content, nullptr);
                slots.pop_back();
            }
            if (n != 0) {
                first = std::exchange(slots[0].content, nullptr);
                slots.pop_back();
            }
            reset_empty();
            any::release(first);
            any::release(second);
            return;
        }
        clear_general();
    }

    // --- a call scope kept for the next call at its place ---------------------
    // A call scope that holds exactly the parameters whose layout is its
    // identity may be popped with its names and its slots
    // (domain_manager::pop_call_scope_to): only the values go, each slot left
    // empty. Pushed again, it still has them; a call of that layout moves the
    // values into the slots that are there (rebind_taking), any other push
    // forgets the names and the slots first.
    // A scope has a name bit for each name it binds, and none when empty: one word to test.
    bool has_kept_names() const noexcept { return name_bits != 0; }
    void forget_names() noexcept {
        // The slots are empty already: dropping them releases nothing.
        slots.clear();
        keys.clear();
        name_bits = 0;
        serial = new_scope_identity();
    }
    // forget_names for a scope a call took over, when the last call there kept any.
    void forget_kept_names() noexcept {
        if (has_kept_names()) [[unlikely]]
            forget_names();
    }
    // The values of the n names a kept scope has (identity() is their layout,
    // so n is their count), moved in as bind_new_taking moves them, each
    // binding counted as a new one. Each slot is there and empty: no growth,
    // nothing released.
    [[gnu::always_inline]] void rebind_taking(any* values, std::size_t n) noexcept {
        any* to = slots.data();
        // Read once: the stores below could otherwise be the keys' storage.
        const scope_key* k = keys.data();
        for (std::size_t i = 0; i < n; ++i) {
            to[i].content = std::exchange(values[i].content, nullptr);
            count_binding(k[i].hash);
        }
    }
    // rebind_taking for a count the caller knows, N: one step per value, no loop.
    template <std::size_t N>
    [[gnu::always_inline]] void rebind_count_taking(any* values) noexcept {
        any* to = slots.data();
        const scope_key* k = keys.data();
        [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
            ((to[I].content = std::exchange(values[I].content, nullptr), count_binding(k[I].hash)), ...);
        }(std::make_index_sequence<N>{});
    }
    // forget_kept_names then bind_new_taking, for a scope that kept another
    // layout's names (every slot empty): two functions called in turn at one
    // place; or for an empty scope. The storage is overwritten in place,
    // ending as those two would leave it. False, with nothing done, when it
    // lacks the room a fresh binding keeps for later names, has an index, or
    // there is no layout to take.
    // Out of line, one routine per count: inlined, it cost the call sites'
    // common path more than it saved; a site whose count is known calls its
    // own, the names bound without a loop.
    [[gnu::always_inline]] bool rebind_other_taking(const kept_name* names, any* values, std::size_t n,
                                                    scope_identity layout) noexcept {
        switch (n) {
            case 1: return rebind_other_count<1>(names, values, layout);
            case 2: return rebind_other_count<2>(names, values, layout);
            case 3: return rebind_other_count<3>(names, values, layout);
            case 4: return rebind_other_count<4>(names, values, layout);
            case 5: return rebind_other_count<5>(names, values, layout);
            case 6: return rebind_other_count<6>(names, values, layout);
            default: return false;
        }
    }
    template <std::size_t N>
    [[gnu::noinline]] bool rebind_other_count(const kept_name* names, any* values, scope_identity layout) noexcept;
    // As rebind_taking for the n + 1 values first, values[0..n): first copied
    // (a member function's "this"), the rest moved.
    [[gnu::always_inline]] void rebind_taking(const any& first, any* values, std::size_t n) noexcept {
        any* to = slots.data();
        if ((to[0].content = first.content)) ++first.content->refcount;
        count_binding(keys[0].hash);
        for (std::size_t i = 0; i < n; ++i) {
            to[i + 1].content = std::exchange(values[i].content, nullptr);
            count_binding(keys[i + 1].hash);
        }
    }
    // --- a call scope's own names in slots of a chain of layouts -------------
    // Binds a name the scope surely does not hold (its layout, identity(), says
    // so) to value, in the next slot, the scope taking after (the layout of its
    // names and this one, in order) as its identity: a name defined by a call's
    // body takes the same slot, under the same identity, in every call.
    // record: a record of its own, which the slot takes over. Answers the slot.
    std::size_t push_layout_name(const std::string* kept, std::size_t hash, any::proxy* record,
                                 scope_identity after) {
        const std::size_t i = slots.size();
        // Equal sizes: one room test on each vector's ends, no division.
        if (slots.size() != slots.capacity() && keys.size() != keys.capacity()) [[likely]] {
            keys.push_back(scope_key{hash, i, kept});
            slots.emplace_back(record);
            name_bits |= name_bit(hash);
            count_binding(hash);
        } else {
            any value(record);
            append(kept, hash, value);
        }
        serial = after;
        return i;
    }
    // The same, the slot taking over value's record.
    std::size_t push_layout_name(const std::string* kept, std::size_t hash, any&& value, scope_identity after) {
        return push_layout_name(kept, hash, std::exchange(value.content, nullptr), after);
    }
    // The values of a kept scope's n slots (at most Limit), taken out into
    // held[0..n), leaving each slot empty: pop_call_scope_to releases them once
    // the scope is off the stack. Tested one by one: a loop became a copy and a
    // fill of n bytes, each with its own tests of the length.
    template <std::size_t Limit>
    [[gnu::always_inline]] void empty_slots_into(any::proxy** held, std::size_t n) noexcept {
        static_assert(Limit == 6, "one test per slot below");
        any* from = slots.data();
        held[0] = std::exchange(from[0].content, nullptr);
        if (n == 1) [[likely]]
            return;
        held[1] = std::exchange(from[1].content, nullptr);
        if (n == 2) return;
        held[2] = std::exchange(from[2].content, nullptr);
        if (n == 3) return;
        held[3] = std::exchange(from[3].content, nullptr);
        if (n == 4) return;
        held[4] = std::exchange(from[4].content, nullptr);
        if (n == 5) return;
        held[5] = std::exchange(from[5].content, nullptr);
    }

    // One bit per name bound here, chosen by its hash: a search up the stack
    // passes a scope on one test when the bit is clear (most scopes then).
    static std::uint64_t name_bit(std::size_t hash) noexcept { return std::uint64_t(1) << var_id::slot_of(hash); }
    bool may_hold(std::uint64_t bit) const noexcept { return (name_bits & bit) != 0; }

private:
    friend class domain_manager;

    any& get_var_slow(var_id& id);
    // Empty, under a new identity, with the flags of a new scope.
    void reset_empty() noexcept {
        serial = new_scope_identity();
        slots.clear();
        keys.clear();
        name_bits = 0;
        redefinable = false;
        refuse_redefinition = false;
    }
    void clear_general() noexcept;
    // Room a fresh scope takes for bind_new, so that later calls bind without growing.
    static constexpr std::size_t bind_room = 6;
    void bind_new_general(const kept_name* names, const any* values, std::size_t n);
    // Take: the values move into the slots (else they are copied).
    template <bool Take>
    using bound_values = std::conditional_t<Take, any*, const any*>;
    template <bool Take>
    [[gnu::always_inline]] void bind_new_as(const kept_name* names, bound_values<Take> values, std::size_t n,
                                            scope_identity layout) {
        // A call's scope, pushed again at a place that served a call before, has
        // the room already: nothing below can throw.
        if (n <= bind_room && keys.empty() && keys.capacity() >= bind_room && slots.capacity() >= bind_room)
            [[likely]] {
            bind_in_room<Take>(names, values, n);
        } else {
            bind_new_general(names, values, n);
            if (keys.size() != n) return;
        }
        // Every call of the function binds the same names in the same slots: a
        // read cached in one call serves the next (a new name renews it, append).
        if (layout) serial = layout;
    }
    // bind_new into an empty scope with room for n: nothing here can throw. An
    // empty scope never shares its identity (take_layout), so none is renewed.
    template <bool Take>
    [[gnu::always_inline]] void bind_in_room(const kept_name* names, bound_values<Take> values, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t hash = names[i].hash;
            keys.push_back(scope_key{hash, i, names[i].text});
            if constexpr (Take)
                slots.push_back(std::move(values[i]));
            else
                slots.push_back(values[i]);
            name_bits |= name_bit(hash);
            count_binding(hash);
        }
    }
    // Small scopes are emptied in place by clear(), keeping their storage.
    bool small() const noexcept { return !index && slots.size() <= small_limit; }
    any& append(const std::string* kept, std::size_t hash, const any& value);
    const std::uint64_t* find_mapped(std::string_view name, std::size_t hash) const;
    void build_index();
    // Takes emptied storage from this thread's spares, when there is some.
    void take_spare_storage() noexcept;
    // Releases the values (after the scope no longer holds them) and keeps the storage.
    static void release(std::vector<any>& old_slots, std::vector<scope_key>& old_keys) noexcept;
    [[noreturn]] static void throw_undefined(std::string_view name);

    std::vector<any> slots;
    std::vector<scope_key> keys;
    // Only for scopes beyond small_limit names.
    std::unique_ptr<name_map> index;
    scope_identity serial;
    std::uint64_t name_bits = 0;

public:
    // Only loops set this, so that a body's definitions rebind from the second pass on.
    bool redefinable = false;
    // Only the struct builder sets this: a definition without override never
    // replaces a name bound here, whichever identifier it comes through.
    bool refuse_redefinition = false;
};

// Scopes sit side by side in the stack that every lookup walks: keep them small.
static_assert(sizeof(domain_type) <= 96);

// Drops what a search of a stack kept with the identifier: a read through the
// stack searches again.
inline void forget_count(var_id& id) noexcept {
    id.epoch = 1;
    id.epoch_slot = var_id::never_counted;
    id.at_bottom = false;
}

// Points an identifier's cache at a scope and slot. Where the scope stands in a
// stack is not known here.
inline void cache_in(var_id& id, scope_identity serial, std::uint64_t slot) noexcept {
    id.slot = slot;
    id.scope = serial;
    forget_count(id);
}

[[noreturn]] void throw_undefined_variable(std::string_view name);

}  // namespace qx
