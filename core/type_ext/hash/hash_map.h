// The hash map's insert-or-replace, shared with the array conversions that build
// maps (to_hash_map, enumerate).
#pragma once
#include "quenscript/any.h"

namespace qx_impl {

// Stores a copy of value under key. A present key keeps its stored record and
// receives the copy's contents, so handles that share the stored value see the
// new one (E000J when that record is temporary or protected); an absent key is
// stored as a copy. The key of a present entry is never replaced.
void insert_or_assign(qx::hash_map_type& m, const any& key, const any& value);

}  // namespace qx_impl
