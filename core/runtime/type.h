// Type identities and type values. A native type has id 0; each script struct
// has a non-zero id, and inherit_map records which structs derive from which.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "lexer/var_id.h"
#include "quenscript/any.h"
#include "quenscript/hash_map.h"

namespace qx {

using qx_impl::any;
class name_space;

struct type_id {
    const std::type_info* native = &typeid(void);
    std::uint64_t id = 0;

    type_id() noexcept = default;
    type_id(const std::type_info& t, std::uint64_t n) noexcept : native(&t), id(n) {}

    // Struct id -> ids of every struct deriving from it, directly or not.
    static inline flat_hash_map<std::uint64_t, flat_hash_set<std::uint64_t>> inherit_map;

    // Asymmetric: this (the left operand) decides whether the ids or the native
    // types are compared.
    bool operator==(const type_id& other) const noexcept {
        if (this == &other) return true;
        return id != 0 ? id == other.id : qx_impl::same_type(*native, *other.native);
    }
};

// Whether a is b or a recorded descendant of b.
bool is_a(const type_id& a, const type_id& b);

// What a type name evaluates to: the constructor that new calls, the member
// table of a built-in type, and the identity.
struct type_t {
    std::function<any()> constructor;
    std::shared_ptr<name_space> extension;
    type_id id;

    // A member of the extension namespace.
    any& get_var(var_id& member) const;
};

}  // namespace qx

namespace qx_impl {

template <>
struct value_rules<qx::type_id> {
    static bool equal(const qx::type_id& a, const qx::type_id& b) noexcept { return a == b; }
    static std::uint64_t hash(const qx::type_id& t);
    static std::string to_string(const qx::type_id& t);
};

template <>
struct value_rules<qx::type_t> {
    static constexpr const char* name = "qx::type";
};

}  // namespace qx_impl
