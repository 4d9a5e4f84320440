/*
 * Tracks which tokens hold arrays folded from literals, and where in the constant list each
 * recorded value sits. A fold records its values and remembers its token; take then tells an
 * enclosing fold whether it may adopt the array, and release_parts frees the elements from the
 * list. release_parts indexes without a range check, so it needs a successful take on the same
 * list first.
 */
#include "compiler/folded_arrays.h"

#include "lexer/tokens.h"
#include "quenscript/value.h"

namespace qx {

void folded_arrays::clear() noexcept {
    tokens.clear();
    entries.clear();
}

void folded_arrays::remember(const token_base* t) { tokens.insert(t); }

// The record is the literal constant at the position remembered for it.
bool folded_arrays::recorded(const constant_list& constants, const qx_impl::any::proxy* p) const {
    auto it = entries.find(p);
    // Comparing the pointer as well rejects a stale position whose slot now holds another value.
    return it != entries.end() && it->second < constants.size() && constants[it->second].content == p;
}

bool folded_arrays::take(const constant_list& constants, const token_base* t) {
    if (!tokens.contains(t) || t->get_type() != token_types::value) return false;
    const qx_impl::any& v = static_cast<const token_value*>(t)->data;
    if (!v.content || !v.is<array_type>() || v.content->protect_level != 1 || !recorded(constants, v.content))
        return false;
    for (const qx_impl::any& e : v.unsafe_val<array_type>()) {
        if (!e.content) continue;
        if (e.content->protect_level != 1 || e.content->is_rvalue || !recorded(constants, e.content)) return false;
    }
    tokens.erase(t);
    return true;
}

void folded_arrays::release_parts(constant_list& constants, const token_base* t) {
    const qx_impl::any& v = static_cast<const token_value*>(t)->data;
    for (const qx_impl::any& e : v.unsafe_val<array_type>()) {
        if (!e.content) continue;
        auto it = entries.find(e.content);
        if (it == entries.end()) continue;
        e.content->protect_level = 0;
        // The slot is emptied, not erased, so the positions kept for other values stay right.
        constants[it->second] = qx_impl::any();
        entries.erase(it);
    }
}

}  // namespace qx
