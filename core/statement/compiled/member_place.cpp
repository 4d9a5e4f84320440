/*
 * Turns a chain of dots and arrows into a place by walking from the outermost member down to its
 * base, a name or a name indexed by a leaf, then storing the members in the order a read takes
 * them.
 */
#include "statement/compiled/member_place.h"

#include "runtime/layout.h"

namespace qx::compiled {

bool place::of(const node* n, place& out) {
    if (member_layouts_off()) return false;
    place p;
    // The members from the outside in, then the base below them.
    const node* members[most_members + 1];
    int count = 0;
    n = unwrap(n);
    for (;;) {
        const signal_types s = signal_at(n);
        if (s != signal_types::dot && s != signal_types::arrow) break;
        // Tested before the node is stored, so a third member, as in a.b.c.d, refuses the whole
        // chain.
        if (count == most_members || !is_name(n->right)) return false;
        members[count++] = n;
        n = unwrap(n->left);
    }
    if (count == 0) return false;
    if (is_name(n)) {
        p.base = name_ref::of(n);
    } else if (signal_at(n) == signal_types::access && is_name(unwrap(n->left)) && leaf::of(n->right, p.index)) {
        p.base = name_ref::of(unwrap(n->left));
        p.indexed = true;
    } else {
        return false;
    }
    // For x.m->n the walk leaves n, then m; reversed, ids is m, n and arrows is false, true. The
    // ids point into the tokens, so the tree must outlive the place.
    for (int k = 0; k < count; ++k) {
        const node* m = members[count - 1 - k];
        p.ids[k] = &static_cast<token_id*>(m->right->data)->id;
        p.arrows[k] = signal_at(m) == signal_types::arrow;
    }
    p.last = members[0]->right->data;
    p.property = property_name(p.last);
    p.members = static_cast<std::uint8_t>(count);
    // Written only on success: a refused node leaves the caller's place as it was.
    out = p;
    return true;
}

}  // namespace qx::compiled
