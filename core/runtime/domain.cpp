#include "runtime/domain.h"

#include <algorithm>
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

namespace {

// A thread takes this many identities at once, so the shared counter is touched
// once per block instead of once per scope.
constexpr scope_identity identity_block = 4096;

std::atomic<scope_identity>& identity_counter() noexcept {
    static std::atomic<scope_identity> next{[] {
        std::random_device rd;
        scope_identity start = (scope_identity(rd()) << 32) ^ rd();
        // Below 2^62: counting on from there never reaches the top bit, which
        // marks the layouts' identities (layout.h).
        start &= (layout_identity_bit >> 1) - 1;
        return start & ~(identity_block - 1);
    }()};
    return next;
}

// Emptied scope storage of this thread, kept for the next scopes. Only small
// vectors are kept, and only a few: a call's scope is the common case.
constexpr std::size_t spare_limit = 32;
constexpr std::size_t spare_capacity = domain_type::small_limit;

struct spare_storage {
    std::vector<std::vector<any>> slots;
    std::vector<std::vector<scope_key>> keys;
    ~spare_storage();
};

// Trivially destructible, so it can be read while (and after) the thread's spares go.
thread_local bool spares_gone = false;
thread_local spare_storage spares;

spare_storage::~spare_storage() { spares_gone = true; }

}  // namespace

std::atomic<std::uint64_t> binding_counts[var_id::never_counted + 1];
// On a line of its own: every thread reads it on each pass of a loop.
alignas(64) std::atomic<std::uint64_t> scope_changes{0};

namespace {
// A scope that takes over another's names binds them all where it stands.
void count_bindings(std::uint64_t bits) noexcept {
    for (; bits != 0; bits &= bits - 1) count_binding_in(static_cast<std::uint32_t>(__builtin_ctzll(bits)));
}
}  // namespace

namespace detail {

thread_local constinit scope_identity next_identity = 0;
thread_local constinit scope_identity block_end = 0;

scope_identity take_identity_block() noexcept {
    next_identity = identity_counter().fetch_add(identity_block, std::memory_order_relaxed);
    block_end = next_identity + identity_block;
    if (next_identity == 0) ++next_identity;  // 0 is no scope
    return next_identity++;
}

}  // namespace detail

domain_type::domain_type() : serial(new_scope_identity()) {}

domain_type::domain_type(const domain_type& other)
    : slots(other.slots),
      keys(other.keys),
      index(other.index ? std::make_unique<name_map>(*other.index) : nullptr),
      serial(new_scope_identity()),
      name_bits(other.name_bits) {
    count_bindings(name_bits);
}

// noexcept so that a growing stack of scopes moves them instead of copying. Both
// sides get new identities: caches made on either place are stale now.
domain_type::domain_type(domain_type&& other) noexcept
    : slots(std::move(other.slots)),
      keys(std::move(other.keys)),
      index(std::move(other.index)),
      serial(new_scope_identity()),
      name_bits(other.name_bits),
      refuse_redefinition(other.refuse_redefinition) {
    count_scope_change();
    other.slots.clear();
    other.keys.clear();
    other.name_bits = 0;
    other.serial = new_scope_identity();
    other.refuse_redefinition = false;
}

domain_type& domain_type::operator=(domain_type&& other) noexcept {
    if (this == &other) return *this;
    count_scope_change();
    // The old content goes last, after this scope is consistent again.
    std::vector<any> old_slots = std::move(slots);
    std::vector<scope_key> old_keys = std::move(keys);
    std::unique_ptr<name_map> old_index = std::move(index);
    slots = std::move(other.slots);
    keys = std::move(other.keys);
    index = std::move(other.index);
    name_bits = other.name_bits;
    count_bindings(name_bits);
    serial = new_scope_identity();
    redefinable = false;
    refuse_redefinition = other.refuse_redefinition;
    other.slots.clear();
    other.keys.clear();
    other.name_bits = 0;
    other.serial = new_scope_identity();
    other.refuse_redefinition = false;
    release(old_slots, old_keys);
    return *this;
}

domain_type::~domain_type() {
    // Slots go before the names, in slot order; a finalizer that runs here cannot
    // reach this scope any more.
    std::vector<any> old_slots = std::move(slots);
    std::vector<scope_key> old_keys = std::move(keys);
    release(old_slots, old_keys);
}

void domain_type::release(std::vector<any>& old_slots, std::vector<scope_key>& old_keys) noexcept {
    old_slots.clear();
    old_keys.clear();
    if (spares_gone) return;
    // A finalizer that ran in clear() may have used the spares; they are consistent.
    if (old_slots.capacity() != 0 && old_slots.capacity() <= spare_capacity && spares.slots.size() < spare_limit) {
        try {
            spares.slots.push_back(std::move(old_slots));
        } catch (...) {
        }
    }
    if (old_keys.capacity() != 0 && old_keys.capacity() <= spare_capacity && spares.keys.size() < spare_limit) {
        try {
            spares.keys.push_back(std::move(old_keys));
        } catch (...) {
        }
    }
}

void domain_type::take_spare_storage() noexcept {
    if (spares_gone) return;
    if (slots.capacity() == 0 && !spares.slots.empty()) {
        slots = std::move(spares.slots.back());
        spares.slots.pop_back();
    }
    if (keys.capacity() == 0 && !spares.keys.empty()) {
        keys = std::move(spares.keys.back());
        spares.keys.pop_back();
    }
}

// Larger scopes than the inline clear() takes: copying a few values out through
// memcpy and memset, as the optimizer would, costs more than the loops.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void domain_type::clear_general() noexcept {
    // The values are released once the scope is empty and no longer touched:
    // finalizers that run meanwhile may look names up, bind here again or even
    // relocate the scope. Its new identity keeps an identifier cached here from
    // indexing the emptied slots (or slots a finalizer bound again).
    if (small()) [[likely]] {
        // A small scope keeps its storage: only the records are taken out.
        any::proxy* held[small_limit];
        const std::size_t n = slots.size();
        for (std::size_t i = 0; i < n; ++i) held[i] = std::exchange(slots[i].content, nullptr);
        reset_empty();
        for (std::size_t i = 0; i < n; ++i) any::release(held[i]);
        return;
    }
    std::vector<any> old_slots = std::move(slots);
    std::vector<scope_key> old_keys = std::move(keys);
    const std::unique_ptr<name_map> old_index = std::move(index);
    reset_empty();
    release(old_slots, old_keys);
}

const std::uint64_t* domain_type::find_mapped(std::string_view name, std::size_t hash) const {
    auto it = index->find(name, hash);
    return it == index->end() ? nullptr : &it->second;
}

void domain_type::build_index() {
    auto map = std::make_unique<name_map>();
    map->reserve(keys.size() * 2);
    for (const scope_key& k : keys) map->emplace(*k.name, k.index);
    index = std::move(map);
}

any& domain_type::append(const std::string* kept, std::size_t hash, const any& value) {
    // The layout shared with other scopes no longer describes this one's names.
    if (is_layout_identity(serial)) [[unlikely]]
        serial = new_scope_identity();
    if (keys.capacity() == 0) [[unlikely]]
        take_spare_storage();
    const std::uint64_t i = slots.size();
    // Larger storage moves every record the scope has.
    if (i == slots.capacity() && i != 0) count_scope_change();
    keys.push_back(scope_key{hash, i, kept});
    try {
        slots.push_back(value);
        if (index)
            index->emplace(*kept, i);
        else if (keys.size() > small_limit) [[unlikely]]
            build_index();
    } catch (...) {
        if (slots.size() > i) slots.pop_back();
        if (index) index->erase(*kept);
        keys.pop_back();
        throw;
    }
    name_bits |= name_bit(hash);
    count_binding(hash);
    return slots.back();
}

void domain_type::open_members(const scope_key* from, std::size_t n, std::uint64_t bits, scope_identity layout) {
    // A kept instance scope (structure.cpp) has the room already: nothing here throws.
    if (n <= small_limit && keys.empty() && slots.empty() && keys.capacity() >= n && slots.capacity() >= n)
        [[likely]] {
        for (std::size_t i = 0; i < n; ++i) {
            keys.push_back(from[i]);
            slots.emplace_back();
        }
        name_bits = bits;
        if (layout) serial = layout;
        return;
    }
    if (keys.capacity() == 0 || slots.capacity() == 0) take_spare_storage();
    keys.assign(from, from + n);
    try {
        slots.resize(n);
        if (n > small_limit) build_index();
    } catch (...) {
        slots.clear();
        keys.clear();
        throw;
    }
    name_bits = bits;
    if (layout) serial = layout;
}

void domain_type::bind_new_general(const kept_name* names, const any* values, std::size_t n) {
    if (n > small_limit || !keys.empty()) [[unlikely]] {
        for (std::size_t i = 0; i < n; ++i) append(names[i].text, names[i].hash, values[i]);
        return;
    }
    if (keys.capacity() == 0 || slots.capacity() == 0) [[unlikely]]
        take_spare_storage();
    // Nothing below throws once the room is there.
    keys.reserve(std::max(n, bind_room));
    slots.reserve(std::max(n, bind_room));
    bind_in_room<false>(names, values, n);
}

// Stored field by field: packed into vector registers, each key cost more.
template <std::size_t N>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
bool domain_type::rebind_other_count(const kept_name* names, any* values, scope_identity layout) noexcept {
    static_assert(N != 0 && N <= bind_room && bind_room == 6, "rebind_other_taking names a routine for each count");
    if (layout == 0 || keys.capacity() < bind_room || slots.capacity() < bind_room || index) [[unlikely]]
        return false;
    // The sizes first: slots past N are empty (dropping them releases
    // nothing), new ones start empty; within the capacity tested above,
    // nothing allocates or throws. Then the names, unrolled.
    for (std::size_t i = slots.size(); i > N; --i) {
        slots.pop_back();
        keys.pop_back();
    }
    for (std::size_t i = slots.size(); i < N; ++i) {
        slots.emplace_back();
        keys.emplace_back();
    }
    scope_key* k = keys.data();
    any* to = slots.data();
    std::uint64_t bits = 0;
    [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
        (([&] __attribute__((always_inline)) {
             const std::size_t hash = names[I].hash;
             k[I].hash = hash;
             k[I].index = I;
             k[I].name = names[I].text;
             to[I].content = std::exchange(values[I].content, nullptr);
             bits |= name_bit(hash);
             count_binding(hash);
         }()),
         ...);
    }(std::make_index_sequence<N>{});
    name_bits = bits;
    serial = layout;
    return true;
}

template bool domain_type::rebind_other_count<1>(const kept_name*, any*, scope_identity) noexcept;
template bool domain_type::rebind_other_count<2>(const kept_name*, any*, scope_identity) noexcept;
template bool domain_type::rebind_other_count<3>(const kept_name*, any*, scope_identity) noexcept;
template bool domain_type::rebind_other_count<4>(const kept_name*, any*, scope_identity) noexcept;
template bool domain_type::rebind_other_count<5>(const kept_name*, any*, scope_identity) noexcept;
template bool domain_type::rebind_other_count<6>(const kept_name*, any*, scope_identity) noexcept;

void domain_type::domain_add_var_local(std::string_view name, const any& value) {
    const std::size_t hash = std::hash<std::string_view>{}(name);
    if (const std::uint64_t* i = find(name, hash))
        slots[*i] = value;  // rebinding the same record is a no-op
    else
        append(intern_name(name, hash), hash, value);
}

bool domain_type::add_var_optimal(std::string_view name, const any& value, bool override_) {
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::uint64_t* i = find(name, hash);
    if (!i) {
        append(intern_name(name, hash), hash, value);
        return true;
    }
    if (!redefinable && !override_) return false;
    slots[*i] = value;
    return true;
}

bool domain_type::add_var_optimal(var_id& id, const any& value, bool override_) {
    const std::uint64_t* i = id.scope == serial ? &keys[id.slot].index : find(id);
    if (!i) {
        append(id.kept(), id.hashed(), value);
        cache_in(id, serial, slots.size() - 1);
        return true;
    }
    if (!redefinable && !override_) return false;
    cache_in(id, serial, *i);
    slots[id.slot] = value;
    return true;
}

void domain_type::domain_add_var_by_id(var_id& id, const any& value) {
    if (id.scope != serial) {
        const std::uint64_t* i = find(id);
        if (!i) {
            append(id.kept(), id.hashed(), value);
            cache_in(id, serial, slots.size() - 1);
            return;
        }
        cache_in(id, serial, *i);
    }
    slots[id.slot] = value;
}

any& domain_type::get_var_slow(var_id& id) {
    const std::uint64_t* i = find(id);
    if (!i) throw_undefined(id.name);
    cache_in(id, serial, *i);
    return slots[*i];
}

any& domain_type::get_var_no_check(var_id& id, std::uint64_t depth) {
    id.depth = depth;
    // Found here by the caller, not by a search of the stack.
    forget_count(id);
    if (id.scope == serial) return slots[id.slot];
    const std::uint64_t* i = find(id);
    if (!i) throw std::out_of_range("domain_type::get_var_no_check");
    cache_in(id, serial, *i);
    return slots[*i];
}

any& domain_type::get_var(std::string_view name) {
    const std::uint64_t* i = find(name);
    if (!i) throw_undefined(name);
    return slots[*i];
}

const any& domain_type::get_var(std::string_view name) const {
    const std::uint64_t* i = find(name);
    if (!i) throw_undefined(name);
    return slots[*i];
}

std::uint64_t domain_type::get_slot_id(std::string_view name) const {
    const std::uint64_t* i = find(name);
    if (!i) throw_undefined(name);
    return *i;
}

}  // namespace qx
