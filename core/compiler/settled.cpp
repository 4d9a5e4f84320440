/*
 * Sets, clears and tests bits of a token's settled_flags, even through const pointers; null is
 * ignored and has no flags.
 */
#include "compiler/settled.h"

#include "lexer/tokens.h"

namespace qx::settled {

void mark(const token_base* t, std::uint8_t flags) {
    if (t) t->settled_flags |= flags;
}

void unmark(const token_base* t, std::uint8_t flags) noexcept {
    if (t) t->settled_flags &= static_cast<std::uint8_t>(~flags);
}

bool has(const token_base* t, flag f) noexcept { return t && (t->settled_flags & f); }

}  // namespace qx::settled
