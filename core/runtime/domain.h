// One scope: names mapped to slot indexes, and the slots holding the values.
// A name, once found, is reached again by index alone: identifiers cache the
// slot together with the scope's identity record and trust the cache only
// while the scope still carries that record.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/var_id.h"
#include "quenscript/any.h"
#include "quenscript/hash_map.h"

namespace qx {

using qx_impl::any;

// Numbers start at a random point per copy of the core, so identities made by
// a module's copy never meet the host's.
scope_identity new_scope_identity() noexcept;

// A growable array of scopes; growing it relocates (and so renews) its scopes.
template <class T>
using stack_type = std::vector<T>;

class domain_type {
public:
    using name_map = flat_hash_map<std::string, std::uint64_t, name_hash, name_eq>;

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
    // Binds or rebinds the name.
    void domain_add_var_local(std::string_view name, const any& value);
    // Binds or rebinds the identifier's name here and caches slot and identity.
    void domain_add_var_by_id(var_id& id, const any& value);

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
    bool contains(std::string_view name) const { return names.find(name) != names.end(); }
    bool contains_hashed(var_id& id) const { return names.find(id.name, id.hashed()) != names.end(); }
    // The slot index of the name, or nullptr.
    const std::uint64_t* find(std::string_view name) const {
        auto it = names.find(name);
        return it == names.end() ? nullptr : &it->second;
    }
    const name_map& entries() const noexcept { return names; }
    std::size_t size() const noexcept { return slots.size(); }
    any& slot(std::uint64_t i) noexcept { return slots[i]; }
    const any& slot(std::uint64_t i) const noexcept { return slots[i]; }
    scope_identity identity() const noexcept { return serial; }

    // Empties the scope and gives it a new identity, so identifiers cached on it
    // before can never read a stale or out-of-range slot. Values are released
    // after the scope is already empty, so finalizers that run meanwhile never see
    // a half-emptied scope, and may even relocate it.
    void clear() noexcept;

private:
    friend class domain_manager;

    any& get_var_slow(var_id& id);
    any& append(std::string_view name, const any& value);
    [[noreturn]] static void throw_undefined(std::string_view name);

    // One bit per name bound here, chosen by its hash: a search up the stack
    // passes a scope on one test when the bit is clear (most scopes then).
    static std::uint64_t name_bit(std::size_t hash) noexcept { return std::uint64_t(1) << (hash >> 58); }

    name_map names;
    scope_identity serial;
    std::vector<any> slots;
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

// Points an identifier's cache at a scope and slot.
inline void cache_in(var_id& id, scope_identity serial, std::uint64_t slot) noexcept {
    id.slot = slot;
    id.scope = serial;
}

[[noreturn]] void throw_undefined_variable(std::string_view name);

}  // namespace qx
