// An instance of a script struct: its members in a scope of its own, its
// struct's name and type identity. The members "initialize", "finalize",
// "duplicate" and "equal" run when the instance is made, destroyed, copied and
// compared; they receive shadows, temporary instances sharing the same scope.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "quenscript/any.h"
#include "runtime/domain.h"
#include "runtime/type.h"

namespace qx {

struct pointer;

// A struct's name, kept once for the life of the process (struct definitions
// name few distinct structs): instances, made by the thousand, hold it by
// pointer instead of a copy each.
class struct_name {
public:
    explicit struct_name(const std::string& text);
    const std::string& text() const noexcept { return *kept; }
    operator const std::string&() const noexcept { return *kept; }
    friend bool operator==(const struct_name& a, std::string_view b) noexcept { return *a.kept == b; }
    friend std::ostream& operator<<(std::ostream& os, const struct_name& n);
    friend std::string operator+(std::string_view a, const struct_name& b) {
        std::string s(a);
        return s += *b.kept;
    }
    friend std::string operator+(const struct_name& a, std::string_view b) { return *a.kept + std::string(b); }

private:
    const std::string* kept;
};
static_assert(sizeof(struct_name) == sizeof(void*));

class structure {
public:
    struct shadow_of_t {};
    static constexpr shadow_of_t shadow_of{};

    // Copies the prototype scope, then calls "initialize" when there is one.
    structure(const type_id& type, struct_name name, const domain_type& prototype);
    // Takes over the members of a scope that binds no "initialize" (the builder's,
    // which it drops right after), instead of copying them.
    structure(const type_id& type, struct_name name, domain_type&& members);
    // Takes a member scope made by new_instance_scope and filled already.
    structure(const type_id& type, struct_name n, std::shared_ptr<domain_type> members) noexcept
        : name(n), scope(std::move(members)), id(type) {}
    // The same, from the name's text.
    structure(const type_id& type, const std::string& name, const domain_type& prototype)
        : structure(type, struct_name(name), prototype) {}
    structure(const type_id& type, const std::string& name, domain_type&& members)
        : structure(type, struct_name(name), std::move(members)) {}
    structure(const type_id& type, const std::string& name, std::shared_ptr<domain_type> members)
        : structure(type, struct_name(name), std::move(members)) {}
    // Deep copy, then "duplicate" when there is one.
    structure(const structure& other);
    // A shadow: same name, same scope object, same identity; never finalizes.
    structure(shadow_of_t, const structure& of);
    structure& operator=(const structure&) = delete;
    // Calls "finalize" (not for shadows); its errors are reported, never thrown.
    ~structure();

    // The member's slot; "Struct ... have no member called ..." when absent. The
    // identifier caches the slot with the scope's identity, which instances
    // holding the same names in the same slots share (domain_type::take_layout).
    any& get_var(var_id& member) {
        if (member.scope == scope->identity()) [[likely]]
            return scope->slot(member.slot);
        return get_var_missed(member);
    }
    // Equality through "equal", or member by member except "parent".
    bool operator==(const structure& other) const;
    // The text of to_string.
    std::string text() const;

    // A new value holding a shadow of this instance.
    any make_shadow() const;

    // Runs "finalize" now instead of at destruction (cycles are finalized before
    // they are let go); true when there was one to run. Never twice.
    bool finalize_now();

    bool shadow = false;
    bool finalized = false;
    struct_name name;
    std::shared_ptr<domain_type> scope;
    type_id id;

private:
    any& get_var_missed(var_id& member);
};

// A member scope for a new instance, from the pool instances' scopes come from:
// either empty, or (when layout is not 0) holding exactly the names of that
// layout identity, every value null but for member function callables that
// nothing else holds (protected, no call running) and number, boolean or null
// pointer records that nothing else holds (unprotected), left where they were.
std::shared_ptr<domain_type> new_instance_scope(scope_identity layout = 0);

// Whether p is a number or boolean record only its scope holds, as the build
// plan makes it (no protection, not moved): a released instance's scope keeps
// such records for the next instance of its layout, whose literal member takes
// one with a copy of its literal (nothing can tell that from a new record, and
// its release would run no script code either).
[[gnu::always_inline]] inline bool reusable_scalar(const any::proxy* p) noexcept {
    if (p->refcount != 1 || p->protect_level != 0 || p->is_rvalue) return false;
    const std::type_info& t = typeid(*p->data);
    return &t == &typeid(any::holder<numeric>) || &t == &typeid(any::holder<bool>);
}

// Whether p is a null pointer's record only its scope holds, as the build
// plan makes it for a `null` literal (a new record over the shared null
// holder, no protection, not moved): kept in its slot as reusable_scalar
// keeps a number, for the next instance's literal null. Its release frees
// the record alone, so it runs no script code.
[[gnu::always_inline]] inline bool reusable_null(const any::proxy* p) noexcept {
    return p->data == null_holder && p->refcount == 1 && p->protect_level == 0 && !p->is_rvalue;
}

// The record of a member function callable that a released instance alone held
// (protected, of kind member_function, no call running), now the caller's; or
// null. Its function is the released member's: the caller sets it again.
any::proxy* take_kept_callable() noexcept;

// True when the scope binds "initialize" to a value (a null one runs nothing).
bool binds_initialize(const domain_type& scope);

// An instance that nothing holds any more, whose release would run nothing (no
// "finalize", every member null or a record that the scope alone holds and a
// build plan reuses: reusable_scalar, reusable_null, a member function callable): kept whole,
// holder and member scope, for the next instance of its layout instead of being
// freed. False when it does not qualify: the caller frees it.
bool park_instance(structure& s) noexcept;
// A kept instance whose scope has the layout identity asked for (its names, each
// value null or kept as park_instance found it), now the caller's to fill and
// wrap in a record; or null. Its name, identity and flags are the released one's.
any::holder<structure>* take_parked_instance(scope_identity layout) noexcept;
// Frees a holder take_parked_instance gave, without finalizing it (a build that failed).
void drop_parked_instance(any::holder<structure>* h) noexcept;

// A pointer's holder kept when it was let go (its target then let go as well,
// which ran nothing), its target null: the caller's to set and wrap in a record;
// or null.
any::holder<pointer>* take_parked_pointer() noexcept;

}  // namespace qx

namespace qx_impl {

template <>
struct value_rules<qx::structure> {
    static constexpr const char* name = "qx::structure";
    static bool equal(const qx::structure& a, const qx::structure& b) { return a == b; }
    static std::string to_string(const qx::structure& s) { return s.text(); }
    // The members live in the scope, which shadows share.
    static void visit(const qx::structure& s, value_visitor& v);
    static void drop(qx::structure&) noexcept {}
    static bool finalize_early(qx::structure& s) { return s.finalize_now(); }
    static bool keep_alive(qx::structure& s) noexcept { return qx::park_instance(s); }
};

}  // namespace qx_impl
