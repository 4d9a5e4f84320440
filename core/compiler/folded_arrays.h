// Arrays folded from array literals while a line compiles. An array literal inside
// another is folded first, and the outer fold would copy it, element by element
// down to the bottom: every level of {{{...}}} would cost as much as all the
// levels inside it, and every level's copy would be kept. The outer array takes
// the inner one over instead and leaves its parts as a copy would have made
// them: its elements plain values that are no longer literal constants.
#pragma once
#include <cstddef>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/hash_map.h"

namespace qx {

class token_base;

class folded_arrays {
public:
    using constant_list = std::vector<qx_impl::any>;

    void clear() noexcept;

    // Records v in the literal-constant list as the compiler does, remembering where.
    template <class Record>
    void record(constant_list& constants, const qx_impl::any& v, Record&& record_constant) {
        const std::size_t before = constants.size();
        record_constant(v);
        if (v.content && constants.size() > before) entries[v.content] = before;
    }
    // A token that holds the result of a fold.
    void remember(const token_base* t);
    // Whether the array the token holds may be taken over; taking it is final.
    bool take(const constant_list& constants, const token_base* t);
    // Gives the parts of a taken array the state a copy of it would have had.
    void release_parts(constant_list& constants, const token_base* t);

private:
    bool recorded(const constant_list& constants, const qx_impl::any::proxy* p) const;

    flat_hash_set<const token_base*> tokens;
    flat_hash_map<const qx_impl::any::proxy*, std::size_t> entries;
};

}  // namespace qx
