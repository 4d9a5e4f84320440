// One place decides which flat hash containers the core uses.
#pragma once
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qx {
template <class K, class V, class Hash = absl::container_internal::hash_default_hash<K>,
          class Eq = absl::container_internal::hash_default_eq<K>>
using flat_hash_map = absl::flat_hash_map<K, V, Hash, Eq>;

template <class K, class Hash = absl::container_internal::hash_default_hash<K>,
          class Eq = absl::container_internal::hash_default_eq<K>>
using flat_hash_set = absl::flat_hash_set<K, Hash, Eq>;

// Names are hashed with the standard string hash; both accept string views, so
// a lookup never builds a string.
struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct name_eq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
using name_set = flat_hash_set<std::string, name_hash, name_eq>;
}  // namespace qx
