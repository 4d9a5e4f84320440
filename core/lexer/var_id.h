// Variable identifiers and the scope identities they cache.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lexer/name_table.h"

namespace qx {

// The identity of one scope: a number never given to another scope of this
// process, renewed when the scope moves or is renewed. 0 is no scope. A plain
// number costs nothing to make or to cache, where a shared record cost an
// allocation per scope and an atomic count per cache refresh.
using scope_identity = std::uint64_t;

// A name plus where it was found last: depth in the scope stack, slot index and
// the identity of that scope. The cache is trusted only while the scope at that
// depth still carries the same identity.
class var_id {
public:
    std::uint64_t depth = 0;
    // Set together with depth by a search of a scope stack: the binding count of
    // the name's bit at that time (see binding_counts), in slot epoch_slot. The
    // cached binding is still the innermost one while the count has not moved.
    // Slot never_counted (its count stays 0) for a binding in the innermost scope:
    // always valid; with epoch 1 never valid.
    std::uint64_t epoch = 1;
    std::uint32_t epoch_slot = never_counted;
    // The binding is in the bottom (global) scope: found there whatever the depth
    // of the stack, as a recursive function reads a global at every level.
    bool at_bottom = false;
    static constexpr std::uint32_t never_counted = 64;
    std::uint64_t slot = 0;
    scope_identity scope = 0;
    std::string name;

    var_id() = default;
    explicit var_id(std::string n) : name(std::move(n)) {}

    // The hash of the name, computed once: a lookup that misses the cache probes
    // every scope on the way out, and hashing the name anew for each was the cost.
    std::size_t hashed() noexcept {
        if (!hash_known) {
            hash = std::hash<std::string_view>{}(name);
            hash_known = true;
        }
        return hash;
    }
    // The kept text of the name (name_table.h), found once: scopes refer to it,
    // and a scope that holds this very text holds the name without a text compare.
    const std::string* kept() {
        if (!kept_name) [[unlikely]]
            kept_name = intern_name(name, hashed());
        return kept_name;
    }
    // The kept text when found already, else nullptr; never searches.
    const std::string* kept_if_known() const noexcept { return kept_name; }
    // One of 64 slots chosen by a name's hash: a scope ORs the bits of its names,
    // so one test tells that a scope surely does not bind a name, and new bindings
    // are counted by slot.
    static std::uint32_t slot_of(std::size_t hash) noexcept { return static_cast<std::uint32_t>(hash >> 58); }

private:
    std::size_t hash = 0;
    bool hash_known = false;
    const std::string* kept_name = nullptr;
};

}  // namespace qx
