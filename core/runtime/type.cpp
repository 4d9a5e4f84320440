/*
 * Tests type identities for descent, reaches a type's extension members, and hashes and prints
 * identities, with id 0 selecting the native path.
 */
#include "runtime/type.h"

#include <cstring>

#include "quenscript/builtin_rules.h"
#include "quenscript/errors.h"
#include "runtime/domain.h"
#include "runtime/name_space.h"

namespace qx {

bool is_a(const type_id& a, const type_id& b) {
    if (&a == &b) return true;
    if (a.id != 0 && b.id != 0) {
        // An instance of a struct is one of its own type, not only of its bases.
        if (a.id == b.id) return true;
        // The key is the base: for a = 5, b = 3, the set under 3 must hold 5.
        auto it = type_id::inherit_map.find(b.id);
        return it != type_id::inherit_map.end() && it->second.contains(a.id);
    }
    // Reached when either id is 0; the other's id is then ignored.
    return qx_impl::same_type(*a.native, *b.native);
}

any& type_t::get_var(var_id& member) const {
    if (!extension) throw runtime_error("Type doesn't have extension field.");
    return extension->scope->get_var(member);
}

}  // namespace qx

namespace qx_impl {

std::uint64_t value_rules<qx::type_id>::hash(const qx::type_id& t) {
    if (t.id != 0) throw qv::error("E000F");
    const char* n = native_name(*t.native);
    return byte_hash(n, std::strlen(n));
}

std::string value_rules<qx::type_id>::to_string(const qx::type_id& t) {
    std::string text = cxx_demangle(native_name(*t.native));
    // Id 7 adds "_7", telling apart structs that share a native type.
    if (t.id != 0) text += "_" + std::to_string(t.id);
    return text;
}

}  // namespace qx_impl
