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

// The hash of the key that exist probed last, by the key's holder: a script asks
// at for the same key next (if m.exist(k) ... m.at(k)), and at then probes a
// text key with it before hashing the text again. Only a found entry is taken
// from that probe (its key compared equal, which for texts runs no script); a
// miss, which a text changed in place or a holder reused by another value may
// cause, is probed again in full, so at answers as m.find(key) does.
struct last_probe {
    const any::baseHolder* holder = nullptr;
    std::size_t hash = 0;
};
thread_local constinit last_probe last_key;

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
    auto it = m.end();
    if (key.content && key.content->data == last_key.holder && key.is<std::string>()) [[likely]]
        it = m.find(text_key_probe{key, key.unsafe_cval<std::string>(), last_key.hash}, last_key.hash);
    if (it == m.end()) it = m.find(key);
    // The text scripts have always seen for a missing key.
    if (it == m.end()) throw std::out_of_range("phmap at(): lookup non-existent key");
    return it->second;
}

bool exist(qx::hash_map_type& m, const any& key) {
    if (key.is<std::string>()) [[likely]] {
        // The text's own hash rule, without the call through its holder.
        const std::string& text = key.unsafe_cval<std::string>();
        const std::size_t hash = value_rules<std::string>::hash(text);
        last_key = {key.content->data, hash};
        return m.find(text_key_probe{key, text, hash}, hash) != m.end();
    }
    const std::size_t hash = qx_impl::any_hasher{}(key);
    last_key = {key.content ? key.content->data : nullptr, hash};
    return m.find(key, hash) != m.end();
}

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
