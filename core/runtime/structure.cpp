#include "runtime/structure.h"

#include <iostream>
#include <string_view>
#include <utility>

#include "codegen/invoke.h"
#include "quenscript/errors.h"
#include "quenscript/helpers.h"
#include "quenscript/stack_guard.h"
#include "quenscript/value_types.h"

namespace qx {

namespace {

constexpr std::string_view parent_name = "parent";

// The member's value (a handle of its own, so a callee that rebinds the member
// cannot free what is being called), or the null value when there is none.
any member_or_null(const domain_type& scope, std::string_view member) {
    const std::uint64_t* i = scope.find(member);
    return i ? scope.slot(*i) : any();
}

void report_finalize_error(const std::string& struct_name, std::string_view text) noexcept {
    try {
        std::cerr << "Error in finalize of struct \"" << struct_name << "\": " << text << std::endl;
    } catch (...) {
    }
}

}  // namespace

structure::structure(const type_id& type, std::string struct_name, const domain_type& prototype)
    : name(std::move(struct_name)), scope(std::make_shared<domain_type>(prototype)), id(type) {
    if (const std::uint64_t* i = scope->find("initialize")) invoke_callable_1(scope->slot(*i), make_shadow());
}

structure::structure(shadow_of_t, const structure& of) : shadow(true), name(of.name), scope(of.scope), id(of.id) {}

structure::structure(const structure& other)
    : name(other.name), scope(std::make_shared<domain_type>()), id(other.id) {
    qx_impl::check_stack();
    domain_type& mine = *scope;
    const domain_type& src = *other.scope;

    // The copy gets a copied parent; inherited members the source never rebound
    // stay shared between the copy and its parent, as they were in the source.
    const any p = member_or_null(src, parent_name);
    if (p.is<structure>()) {
        const any q = copy(p);
        mine.domain_add_var_local(parent_name, q);
        const domain_type& p_scope = *p.unsafe_val<structure>().scope;
        const domain_type& q_scope = *q.const_val<structure>().scope;
        for (const auto& [member, index] : q_scope.entries()) {
            // The parent's own "parent" must not replace the copied parent.
            if (member == parent_name) continue;
            const any mine_in_src = src.get_var(member);
            if (mine_in_src.content == p_scope.get_var(member).content)
                mine.domain_add_var_local(member, q_scope.slot(index));
            else
                mine.domain_add_var_local(member, copy(mine_in_src));
        }
    }
    for (const auto& [member, index] : src.entries())
        if (!mine.contains(member)) mine.domain_add_var_local(member, copy(src.slot(index)));

    if (const std::uint64_t* i = mine.find("duplicate"))
        invoke_callable_2(mine.slot(*i), make_shadow(), other.make_shadow());
}

structure::~structure() {
    if (shadow || !scope) return;
    const std::uint64_t* i = scope->find("finalize");
    if (!i) return;
    // Destruction cannot fail: an error of the script's finalize is reported here.
    try {
        invoke_callable_1(scope->slot(*i), make_shadow());
    } catch (const std::exception& e) {
        report_finalize_error(name, e.what());
    } catch (const lang_error& e) {
        report_finalize_error(name, e.message);
    } catch (...) {
        report_finalize_error(name, "unknown error");
    }
}

any structure::make_shadow() const { return any::make<structure>(shadow_of, *this); }

any& structure::get_var(var_id& member) {
    if (member.scope == scope->identity()) [[likely]]
        return scope->slot(member.slot);
    if (!scope->contains(member.name))
        throw runtime_error("Struct \"" + name + "\" have no member called \"" + member.name + "\".");
    return scope->get_var(member);
}

bool structure::operator==(const structure& other) const {
    qx_impl::check_stack();
    if (this != &other && !(other.id == id)) return false;
    if (!shadow) {
        if (const std::uint64_t* i = scope->find("equal")) {
            const any r = invoke_callable_2(scope->slot(*i), make_shadow(), other.make_shadow());
            return r.const_val<bool>();
        }
    }
    for (const auto& [member, index] : scope->entries()) {
        if (member == parent_name) continue;
        const any a = scope->slot(index);
        const any b = other.scope->get_var(member);
        if (!a.has_value() && !b.has_value()) continue;
        if (!a.has_value() || !b.has_value()) return false;
        if (!(b == a)) return false;
    }
    return true;
}

std::string structure::text() const {
    qx_impl::check_stack();
    const any f = member_or_null(*scope, "to_string");
    if (f.is<callable>()) return invoke_callable_1(f, make_shadow()).to_string();
    return "[qx::structure_" + name + "]";
}

}  // namespace qx
