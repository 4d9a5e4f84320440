// Members of hash sets, and the set operations reached through the type value.
#include <utility>

#include "quenscript/helpers.h"
#include "type_ext/direct_method.h"
#include "type_ext/registry.h"

namespace qx_impl::hash_set_qx_ext {

namespace {

bool empty(const qx::hash_set_type& s) { return s.empty(); }
qx::numeric size(const qx::hash_set_type& s) { return qx::numeric(s.size()); }

void clear(qx::hash_set_type& s) {
    // The elements die outside the set: a finalizer they run may use s again.
    qx::hash_set_type old;
    old.swap(s);
}

void insert(qx::hash_set_type& s, const any& v) { s.insert(qx::copy(v)); }

void erase(qx::hash_set_type& s, const any& v) {
    auto it = s.find(v);
    if (it == s.end()) return;
    auto element = s.extract(it);  // released once the set is consistent again
}

bool exist(qx::hash_set_type& s, const any& v) { return s.contains(v); }

// The results share their elements with the operands.
qx::hash_set_type intersect(const qx::hash_set_type& a, const qx::hash_set_type& b) {
    qx::hash_set_type out;
    for (const any& e : a)
        if (b.contains(e)) out.insert(e);
    return out;
}

qx::hash_set_type merge(const qx::hash_set_type& a, const qx::hash_set_type& b) {
    qx::hash_set_type out = a;
    for (const any& e : b) out.insert(e);
    return out;
}

qx::hash_set_type subtract(const qx::hash_set_type& a, const qx::hash_set_type& b) {
    qx::hash_set_type out = a;
    for (const any& e : b) out.erase(e);
    return out;
}

}  // namespace

void init() {
    add_method<empty>(hash_set_ext, "empty", true);
    add_method<size>(hash_set_ext, "size", qx::callable::property);
    add_method<clear>(hash_set_ext, "clear", true);
    add_method<insert>(hash_set_ext, "insert", true);
    add_method<erase>(hash_set_ext, "erase", true);
    add_method<exist>(hash_set_ext, "exist", true);
    add_method<intersect>(hash_set_ext, "intersect", qx::callable::regular_only);
    add_method<merge>(hash_set_ext, "merge", qx::callable::regular_only);
    add_method<subtract>(hash_set_ext, "subtract", qx::callable::regular_only);
}

}  // namespace qx_impl::hash_set_qx_ext
