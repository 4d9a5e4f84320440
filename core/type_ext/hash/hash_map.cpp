// Members of hash maps.
#include "type_ext/hash/hash_map.h"

#include <stdexcept>
#include <utility>

#include "quenscript/helpers.h"
#include "type_ext/direct_method.h"
#include "type_ext/registry.h"

namespace qx_impl {

void insert_or_assign(qx::hash_map_type& m, const any& key, const any& value) {
    // Copies come before any lookup: copying may run script code that changes
    // m, and a position found earlier would be stale.
    any fresh = qx::copy(value);
    if (auto it = m.find(key); it != m.end()) {
        it->second.swap(fresh, true);
        return;
    }
    auto [it, inserted] = m.try_emplace(qx::copy(key), std::move(fresh));
    if (!inserted) it->second.swap(fresh, true);
    // fresh, now holding the replaced contents, is released after the table is done.
}

namespace hash_map_qx_ext {

namespace {

bool empty(const qx::hash_map_type& m) { return m.empty(); }
qx::numeric size(const qx::hash_map_type& m) { return qx::numeric(m.size()); }

void clear(qx::hash_map_type& m) {
    // The entries die outside the table: a finalizer they run may use m again.
    qx::hash_map_type old;
    old.swap(m);
}

void insert(qx::hash_map_type& m, const any& key, const any& value) { insert_or_assign(m, key, value); }

void erase(qx::hash_map_type& m, const any& key) {
    auto it = m.find(key);
    if (it == m.end()) return;
    auto entry = m.extract(it);  // released once the table is consistent again
}

any at(qx::hash_map_type& m, const any& key) {
    auto it = m.find(key);
    // The text scripts have always seen for a missing key.
    if (it == m.end()) throw std::out_of_range("phmap at(): lookup non-existent key");
    return it->second;
}

bool exist(qx::hash_map_type& m, const any& key) { return m.contains(key); }

qx::array_type keys(const qx::hash_map_type& m) {
    qx::array_type out;
    for (const auto& [k, v] : m) out.push_back(qx::copy(k));
    return out;
}

qx::array_type values(const qx::hash_map_type& m) {
    // Copying a structure runs its duplicate member, which may change m: the
    // values are held first and copied after the walk.
    qx::array_type out;
    for (const auto& [k, v] : m) out.push_back(v);
    for (any& v : out) v = qx::copy(v);
    return out;
}

}  // namespace

void init() {
    add_method<empty>(hash_map_ext, "empty", true);
    add_method<size>(hash_map_ext, "size", qx::callable::property);
    add_method<clear>(hash_map_ext, "clear", true);
    add_method<insert>(hash_map_ext, "insert", true);
    add_method<erase>(hash_map_ext, "erase", true);
    add_method<at>(hash_map_ext, "at", true);
    add_method<exist>(hash_map_ext, "exist", true);
    add_method<keys>(hash_map_ext, "keys", true);
    add_method<values>(hash_map_ext, "values", true);
}

}  // namespace hash_map_qx_ext

}  // namespace qx_impl
