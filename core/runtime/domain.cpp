#include "runtime/domain.h"

#include <stdexcept>
#include <utility>

#include "quenscript/errors.h"

namespace qx {

void throw_undefined_variable(std::string_view name) {
    throw runtime_error("Use of undefined variable \"" + std::string(name) + "\".");
}

void domain_type::throw_undefined(std::string_view name) { throw_undefined_variable(name); }

domain_type::domain_type() : ref(std::make_shared<domain_ref>(domain_ref{this})) {}

domain_type::domain_type(const domain_type& other)
    : names(other.names), ref(std::make_shared<domain_ref>(domain_ref{this})), slots(other.slots) {}

// noexcept so that a growing stack of scopes moves them instead of copying; a
// failed allocation of the identity record here ends the process.
domain_type::domain_type(domain_type&& other) noexcept
    : names(std::move(other.names)),
      ref(std::make_shared<domain_ref>(domain_ref{this})),
      slots(std::move(other.slots)) {
    other.names.clear();
    other.slots.clear();
    if (other.ref) other.ref->scope = nullptr;
}

domain_type& domain_type::operator=(domain_type&& other) noexcept {
    if (this == &other) return *this;
    // The old content goes last, after this scope is consistent again.
    name_map old_names = std::move(names);
    std::vector<any> old_slots = std::move(slots);
    if (ref) ref->scope = nullptr;
    names = std::move(other.names);
    slots = std::move(other.slots);
    ref = std::make_shared<domain_ref>(domain_ref{this});
    redefinable = false;
    other.names.clear();
    other.slots.clear();
    if (other.ref) other.ref->scope = nullptr;
    return *this;
}

domain_type::~domain_type() {
    if (ref) ref->scope = nullptr;
    // Slots go before the map, in slot order; a finalizer that runs here cannot
    // reach this scope any more.
    std::vector<any> old = std::move(slots);
    old.clear();
}

void domain_type::clear() noexcept {
    std::vector<any> old = std::move(slots);
    slots.clear();
    names.clear();
    redefinable = false;
    // old is released here, with the scope already empty.
}

void domain_type::clear_renew() {
    auto fresh = std::make_shared<domain_ref>(domain_ref{this});
    ref->scope = nullptr;
    ref = std::move(fresh);
    clear();
}

any& domain_type::append(std::string_view name, const any& value) {
    slots.push_back(value);
    try {
        names.emplace(std::string(name), slots.size() - 1);
    } catch (...) {
        slots.pop_back();
        throw;
    }
    return slots.back();
}

void domain_type::domain_add_var_local(std::string_view name, const any& value) {
    auto it = names.find(name);
    if (it == names.end())
        append(name, value);
    else
        slots[it->second] = value;  // rebinding the same record is a no-op
}

bool domain_type::add_var_optimal(std::string_view name, const any& value, bool override_) {
    auto it = names.find(name);
    if (it == names.end()) {
        append(name, value);
        return true;
    }
    if (!redefinable && !override_) return false;
    slots[it->second] = value;
    return true;
}

void domain_type::domain_add_var_by_id(var_id& id, const any& value) {
    auto it = names.find(id.name);
    if (it == names.end()) {
        append(id.name, value);
        cache_in(id, ref, slots.size() - 1);
        return;
    }
    if (id.ref != ref) cache_in(id, ref, it->second);
    slots[id.slot] = value;
}

any& domain_type::get_var_slow(var_id& id) {
    auto it = names.find(id.name);
    if (it == names.end()) throw_undefined(id.name);
    cache_in(id, ref, it->second);
    return slots[it->second];
}

any& domain_type::get_var_no_check(var_id& id, std::uint64_t depth) {
    id.depth = depth;
    if (id.ref == ref) return slots[id.slot];
    auto it = names.find(id.name);
    if (it == names.end()) throw std::out_of_range("domain_type::get_var_no_check");
    cache_in(id, ref, it->second);
    return slots[it->second];
}

any& domain_type::get_var(std::string_view name) {
    auto it = names.find(name);
    if (it == names.end()) throw_undefined(name);
    return slots[it->second];
}

const any& domain_type::get_var(std::string_view name) const {
    auto it = names.find(name);
    if (it == names.end()) throw_undefined(name);
    return slots[it->second];
}

std::uint64_t domain_type::get_slot_id(std::string_view name) const {
    auto it = names.find(name);
    if (it == names.end()) throw_undefined(name);
    return it->second;
}

}  // namespace qx
