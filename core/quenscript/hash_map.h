// One place decides which flat hash containers the core uses.
#pragma once
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

namespace qx {
template <class K, class V, class Hash = absl::container_internal::hash_default_hash<K>,
          class Eq = absl::container_internal::hash_default_eq<K>>
using flat_hash_map = absl::flat_hash_map<K, V, Hash, Eq>;

template <class K, class Hash = absl::container_internal::hash_default_hash<K>,
          class Eq = absl::container_internal::hash_default_eq<K>>
using flat_hash_set = absl::flat_hash_set<K, Hash, Eq>;
}  // namespace qx
