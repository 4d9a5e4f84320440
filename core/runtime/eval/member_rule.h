// Which rule member access applies to a value: the few kinds with a rule of their
// own, and everything else, whose members live in its type's extension. Decided
// by one read of the holder's type key instead of a failing type test per kind.
#pragma once
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "quenscript/builtin_rules.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "runtime/structure.h"
#include "runtime/type.h"

namespace qx {

enum class member_rule : std::uint8_t { extension, hash_map, scope_tag, name_space, type_value, structure };

// What the type tests answer, one kind after another: the rule's definition, and
// the answer whenever the keys cannot settle it.
inline member_rule member_rule_by_tests(const any& a) noexcept {
    if (a.is<constant_values>()) return member_rule::scope_tag;
    if (a.is<std::shared_ptr<name_space>>()) return member_rule::name_space;
    if (a.is<type_t>()) return member_rule::type_value;
    if (a.is<structure>()) return member_rule::structure;
    if (a.is<hash_map_type>()) return member_rule::hash_map;
    return member_rule::extension;
}

namespace detail {

// The keys of the kinds above, taken from their names (as type_key_of does for
// every holder), so they hold whatever the order of start-up.
struct member_rule_keys {
    std::uint64_t map, tag, ns, type, strct;
};

inline const member_rule_keys& rule_keys() noexcept {
    using qx_impl::any;
    using qx_impl::type_key_of;
    static const member_rule_keys keys{
        type_key_of(typeid(any::holder<hash_map_type>)), type_key_of(typeid(any::holder<constant_values>)),
        type_key_of(typeid(any::holder<std::shared_ptr<name_space>>)), type_key_of(typeid(any::holder<type_t>)),
        type_key_of(typeid(any::holder<structure>))};
    return keys;
}

}  // namespace detail

// Same answer as member_rule_by_tests. A key that names none of the kinds settles
// it (a string, an array...); a matching key is confirmed by the type itself,
// which is this copy's holder unless a module's copy of the core made the value.
[[gnu::always_inline]] inline member_rule member_rule_of(const any& a) noexcept {
    if (!a.content) return member_rule::extension;
    const qx_impl::any::baseHolder* h = a.content->data;
    const detail::member_rule_keys& k = detail::rule_keys();
    const std::uint64_t key = h->type_key();
    member_rule rule;
    if (key == k.map)
        rule = member_rule::hash_map;
    else if (key == k.strct)
        rule = member_rule::structure;
    else if (key == k.ns)
        rule = member_rule::name_space;
    else if (key == k.type)
        rule = member_rule::type_value;
    else if (key == k.tag)
        rule = member_rule::scope_tag;
    else if (key != 0) [[likely]]
        return member_rule::extension;
    else
        return member_rule_by_tests(a);  // a key not set yet: its copy is still starting
    const std::type_info& t = typeid(*h);
    const bool own = [&] {
        using qx_impl::any;
        switch (rule) {
            case member_rule::hash_map: return &t == &typeid(any::holder<hash_map_type>);
            case member_rule::structure: return &t == &typeid(any::holder<structure>);
            case member_rule::name_space: return &t == &typeid(any::holder<std::shared_ptr<name_space>>);
            case member_rule::type_value: return &t == &typeid(any::holder<type_t>);
            default: return &t == &typeid(any::holder<constant_values>);
        }
    }();
    // Another copy's holder, or two names sharing a key: the names decide.
    return own ? rule : member_rule_by_tests(a);
}

}  // namespace qx
