// Trees the compiler has finished with. gen_tree leaves a tree normalised and,
// unless the optimizer is off, folded; doing either again changes nothing that
// the tree means. A group nested n deep is, however, handed on through n levels,
// each of which would normalise and fold everything below it again, so the
// tokens that hold such trees are marked and the work is done once.
#pragma once
#include <cstdint>

namespace qx {

class token_base;

namespace settled {

enum flag : std::uint8_t {
    // The tree or trees the token holds (group, list) are normalised.
    trees_normalised = 1,
    // ... and folded.
    trees_folded = 2,
    // A node holding this token roots a normalised and folded subtree.
    root_folded = 4,
    // A group seen while groups were kept: other nodes may hold it too.
    kept = 8,
    // A comma list whose trees were normalised while groups were kept.
    trees_kept_groups = 16,
};

void mark(const token_base* t, std::uint8_t flags);
void unmark(const token_base* t, std::uint8_t flags) noexcept;
bool has(const token_base* t, flag f) noexcept;

}  // namespace settled
}  // namespace qx
