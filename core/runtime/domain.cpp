#include "runtime/domain.h"

#include <atomic>
#include <random>
#include <stdexcept>
#include <utility>

#include "quenscript/errors.h"

namespace qx {

void throw_undefined_variable(std::string_view name) {
    throw runtime_error("Use of undefined variable \"" + std::string(name) + "\".");
}

void domain_type::throw_undefined(std::string_view name) { throw_undefined_variable(name); }

scope_identity new_scope_identity() noexcept {
    static std::atomic<scope_identity> next{[] {
        std::random_device rd;
        scope_identity start = (scope_identity(rd()) << 32) ^ rd();
        return start | 1;  // never 0
    }()};
    scope_identity id = next.fetch_add(1, std::memory_order_relaxed);
    return id != 0 ? id : next.fetch_add(1, std::memory_order_relaxed);
}

domain_type::domain_type() : serial(new_scope_identity()) {}

domain_type::domain_type(const domain_type& other)
    : names(other.names),
      serial(new_scope_identity()),
      slots(other.slots),
      name_bits(other.name_bits) {}

// noexcept so that a growing stack of scopes moves them instead of copying. Both
// sides get new identities: caches made on either place are stale now.
domain_type::domain_type(domain_type&& other) noexcept
    : names(std::move(other.names)),
      serial(new_scope_identity()),
      slots(std::move(other.slots)),
      name_bits(other.name_bits),
      refuse_redefinition(other.refuse_redefinition) {
    other.names.clear();
    other.slots.clear();
    other.name_bits = 0;
    other.serial = new_scope_identity();
    other.refuse_redefinition = false;
}

domain_type& domain_type::operator=(domain_type&& other) noexcept {
    if (this == &other) return *this;
    // The old content goes last, after this scope is consistent again.
    name_map old_names = std::move(names);
    std::vector<any> old_slots = std::move(slots);
    names = std::move(other.names);
    slots = std::move(other.slots);
    name_bits = other.name_bits;
    serial = new_scope_identity();
    redefinable = false;
    refuse_redefinition = other.refuse_redefinition;
    other.names.clear();
    other.slots.clear();
    other.name_bits = 0;
    other.serial = new_scope_identity();
    other.refuse_redefinition = false;
    return *this;
}

domain_type::~domain_type() {
    // Slots go before the map, in slot order; a finalizer that runs here cannot
    // reach this scope any more.
    std::vector<any> old = std::move(slots);
    old.clear();
}

void domain_type::clear() noexcept {
    // A new identity first: finalizers that run while the values go may look
    // names up, and an identifier cached here must not index the emptied slots
    // (or slots that a finalizer bound again under other names).
    serial = new_scope_identity();
    std::vector<any> old = std::move(slots);
    slots.clear();
    names.clear();
    name_bits = 0;
    redefinable = false;
    refuse_redefinition = false;
    // old is released here, with the scope already empty.
}

any& domain_type::append(std::string_view name, const any& value) {
    slots.push_back(value);
    try {
        names.emplace(std::string(name), slots.size() - 1);
        name_bits |= name_bit(std::hash<std::string_view>{}(name));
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
    auto it = names.find(id.name, id.hashed());
    if (it == names.end()) {
        append(id.name, value);
        cache_in(id, serial, slots.size() - 1);
        return;
    }
    if (id.scope != serial) cache_in(id, serial, it->second);
    slots[id.slot] = value;
}

any& domain_type::get_var_slow(var_id& id) {
    auto it = names.find(id.name, id.hashed());
    if (it == names.end()) throw_undefined(id.name);
    cache_in(id, serial, it->second);
    return slots[it->second];
}

any& domain_type::get_var_no_check(var_id& id, std::uint64_t depth) {
    id.depth = depth;
    if (id.scope == serial) return slots[id.slot];
    auto it = names.find(id.name, id.hashed());
    if (it == names.end()) throw std::out_of_range("domain_type::get_var_no_check");
    cache_in(id, serial, it->second);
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
