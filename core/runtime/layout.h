// Layouts: one identity per sequence of names in slot order. Every instance
// scope that holds exactly those names in exactly those slots may carry it as
// its identity, so a member access site that found a name at slot i in one such
// scope finds it at slot i in every other one, with one compare, no search.
#pragma once
#include <atomic>
#include <cstddef>

#include "lexer/var_id.h"

namespace qx {

struct scope_key;

// Layout identities carry the top bit, which scope identities (counted on from
// below 2^62) never reach: whether a scope shares its identity is read off the identity.
inline constexpr scope_identity layout_identity_bit = scope_identity(1) << 63;
constexpr bool is_layout_identity(scope_identity i) noexcept { return (i & layout_identity_bit) != 0; }

// The layout identity of the names keys[0..n) (each the kept text of its name,
// keys[i] at slot i), made on the first request and never freed; taken from the
// same numbers as scope identities with the top bit set, so no scope has it as
// an identity of its own. 0 when the sequence gets none: empty, very long, or too many layouts
// made. Safe from any thread.
scope_identity layout_of(const scope_key* keys, std::size_t n) noexcept;

// For tests only: QX_TEST_NAMES_BY_LOOKUP set (to anything but empty or "0")
// turns member caching by layout off, so every member access caches per
// instance and searches by name on a new instance, as the general path does.
// Member sites then also leave their fast reads (leaf.h) to the general path.
inline bool member_layouts_off() noexcept;
// Unit tests turn it off and on again in one process (true: off).
void set_member_layouts_off(bool off) noexcept;

namespace detail {
// What the environment says, read once at start-up, and what a test forced
// (-1: nothing): read on every member access, so inline.
extern const bool layouts_off_by_environment;
extern std::atomic<int> layouts_forced;
}  // namespace detail

inline bool member_layouts_off() noexcept {
    const int f = detail::layouts_forced.load(std::memory_order_relaxed);
    return f < 0 ? detail::layouts_off_by_environment : f != 0;
}

}  // namespace qx
