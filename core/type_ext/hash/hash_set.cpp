// Members of hash sets, and the set operations reached through the type value.
#include <utility>

#include "quenscript/helpers.h"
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
    add(hash_set_ext, "empty", qx::make_cni(empty, true));
    add(hash_set_ext, "size", qx::make_cni(size, qx::callable::property));
    add(hash_set_ext, "clear", qx::make_cni(clear, true));
    add(hash_set_ext, "insert", qx::make_cni(insert, true));
    add(hash_set_ext, "erase", qx::make_cni(erase, true));
    add(hash_set_ext, "exist", qx::make_cni(exist, true));
    add(hash_set_ext, "intersect", qx::make_cni(intersect, qx::callable::regular_only));
    add(hash_set_ext, "merge", qx::make_cni(merge, qx::callable::regular_only));
    add(hash_set_ext, "subtract", qx::make_cni(subtract, qx::callable::regular_only));
}

}  // namespace qx_impl::hash_set_qx_ext
