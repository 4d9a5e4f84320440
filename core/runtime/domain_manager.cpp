#include "runtime/domain_manager.h"

#include <utility>

#include "quenscript/errors.h"
#include "runtime/name_space.h"
#include "runtime/type.h"

namespace qx {

namespace {
constexpr std::size_t reserved_levels = 64;
}

scope_slot::~scope_slot() {
    while (domain_manager* m = readers) {
        readers = m->next_reader;
        m->external = &m->slot_of_own;
        m->attach();
    }
}

void scope_slot::set(scope_stack* s) noexcept {
    count_scope_change();
    stack = s;
    for (domain_manager* m = readers; m; m = m->next_reader) m->renew_active();
}

domain_manager::domain_manager(std::uint64_t stack_size) : domain_manager(slot_of_own, stack_size) {}

domain_manager::domain_manager(scope_slot& external_slot, std::uint64_t stack_size)
    : external(&external_slot), act(&own) {
    own.reserve(reserved_levels);
    if (stack_size > reserved_levels) own.reserve(stack_size);
    own.emplace_back();
    attach();
}

void domain_manager::attach() noexcept {
    count_scope_change();
    next_reader = external->readers;
    external->readers = this;
    renew_active();
}

domain_manager::~domain_manager() {
    drop_scopes(own);
    for (domain_manager** m = &external->readers; *m; m = &(*m)->next_reader)
        if (*m == this) {
            *m = next_reader;
            break;
        }
}

void domain_manager::throw_exists(std::string_view name) {
    throw runtime_error("Target domain exist variable \"" + std::string(name) + "\".");
}

void domain_manager::throw_no_scope() { throw internal_error("The scope stack is empty."); }

void domain_manager::drop_scopes(scope_stack& stack, std::size_t depth) noexcept {
    // The stack keeps each emptied scope, and its storage, for the next push.
    while (stack.size() > depth) stack.pop_back();
}

void domain_manager::remove_domains_above(std::size_t depth) noexcept {
    scope_stack& s = active();
    drop_scopes(s, &s == &own && depth == 0 ? 1 : depth);
}

void domain_manager::remove_domain() noexcept {
    const std::size_t n = active().size();
    if (n != 0) remove_domains_above(n - 1);
}

// The loops stay loops: a call of memcpy and memset cost more for a few slots.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
bool domain_manager::pop_other_call_scope(scope_stack& s, scope_identity layout, std::size_t count) noexcept {
    domain_type& d = s.back();
    const std::size_t n = d.slots.size();
    if (layout == 0 || !is_layout_identity(d.serial) || d.index || n > domain_type::small_limit || n <= count ||
        count > kept_slots) [[unlikely]] {
        s.pop_back();
        return true;
    }
    // Every value out first, the scope left with the parameters' names and
    // empty slots; the values go once it is off the stack, first to last.
    // The names past the parameters go, last first: their keys hold nothing
    // to release, their slots are emptied first.
    any::proxy* held[domain_type::small_limit];
    for (std::size_t i = n; i-- > count;) {
        held[i] = std::exchange(d.slots.back().content, nullptr);
        d.slots.pop_back();
        d.keys.pop_back();
    }
    any* from = d.slots.data();
    const scope_key* k = d.keys.data();
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        held[i] = std::exchange(from[i].content, nullptr);
        bits |= domain_type::name_bit(k[i].hash);
    }
    d.name_bits = bits;
    d.serial = layout;
    d.redefinable = false;
    d.refuse_redefinition = false;
    s.pop_back_as_is();
    for (std::size_t i = 0; i < n; ++i) any::release(held[i]);
    return true;
}

void domain_manager::clear_domain() {
    count_scope_change();
    innermost().clear();
}

void domain_manager::add_var_no_return(std::string_view name, const any& value, bool override_) {
    if (!innermost().add_var_optimal(name, value, override_)) throw_exists(name);
}

void domain_manager::define(var_id& id, const any& value, bool override_) {
    if (!innermost().add_var_optimal(id, value, override_)) throw_exists(id.name);
}

void domain_manager::add_var_no_return(var_id& id, const any& value, bool override_) {
    domain_type& s = innermost();
    const bool rebind = s.redefinable || override_;
    if (id.scope == s.serial) {
        if (!rebind) throw_exists(id.name);
        s.slots[id.slot] = value;
        return;
    }
    // Another identifier of the name rebinds it silently, except over the
    // members a struct instance inherited.
    if (!rebind && s.refuse_redefinition) [[unlikely]] {
        bind_member(s, id, value);
        return;
    }
    s.domain_add_var_by_id(id, value);
}

// A member defined by a struct body: one search answers whether it exists and
// where a new one goes.
void domain_manager::bind_member(domain_type& s, var_id& id, const any& value) {
    if (!s.add_var_optimal(id, value, false)) throw_exists(id.name);
}

domain_manager& domain_manager::add_buildin_var(std::string_view name, const any& value) {
    builtins.emplace(name);
    domain_type& g = global();
    if (g.contains(name)) throw_exists(name);
    g.domain_add_var_local(name, value);
    return *this;
}

domain_manager& domain_manager::add_buildin_type(std::string_view name, std::function<any()> constructor,
                                                 const std::type_info& type, std::shared_ptr<name_space> extension) {
    builtins.emplace(name);
    any t = any::make_protect<type_t>(std::move(constructor), std::move(extension), type_id(type, 0));
    return add_var(name, t);
}

namespace {
// What a search that found the binding depth scopes out keeps with it.
void keep_count(var_id& id, std::uint64_t depth, std::uint64_t n, std::size_t hash) noexcept {
    id.depth = depth;
    id.at_bottom = depth != 0 && depth + 1 == n;
    id.epoch_slot = depth == 0 ? var_id::never_counted : var_id::slot_of(hash);
    id.epoch = binding_counts[id.epoch_slot].load(std::memory_order_relaxed);
}
}  // namespace

any* domain_manager::try_search(scope_stack& stack, var_id& id) {
    const std::uint64_t n = stack.size();
    if (n == 0) return nullptr;
    const std::size_t hash = id.hashed();
    const std::uint64_t bit = domain_type::name_bit(hash);
    domain_type* const top = stack.data() + n - 1;
    // The scope at the depth found last time binds the name in the same slot, and
    // no scope inside it binds a name of the same bit (a new call of the same
    // function, the name read in a block of it): the innermost binding, no search.
    const std::uint64_t last = id.at_bottom ? n - 1 : id.depth;
    if (last < n) [[likely]] {
        domain_type& s = top[-std::ptrdiff_t(last)];
        if (any* v = s.at_cached_slot(id)) {
            std::uint64_t d = 0;
            while (d < last && !top[-std::ptrdiff_t(d)].may_hold(bit)) ++d;
            if (d == last) {
                id.scope = s.serial;
                keep_count(id, last, n, hash);
                return v;
            }
        }
    }
    for (std::uint64_t d = 0; d < n; ++d) {
        domain_type& s = top[-std::ptrdiff_t(d)];
        if (!s.may_hold(bit)) continue;
        if (s.serial == id.scope) {
            keep_count(id, d, n, hash);
            return &s.slots[id.slot];
        }
        if (const std::uint64_t* i = s.find(id)) {
            cache_in(id, s.serial, *i);
            keep_count(id, d, n, hash);
            return &s.slots[*i];
        }
    }
    return nullptr;
}

any& domain_manager::search(scope_stack& stack, var_id& id) {
    if (any* v = try_search(stack, id)) return *v;
    throw_undefined_variable(id.name);
}

any& domain_manager::get_var_external(var_id& id) {
    // The fiber's scopes are all inside the own ones.
    if (any* v = try_search(*act, id)) return *v;
    return search(own, id);
}

any& domain_manager::get_fixed_missed(var_id& id, std::size_t depth, std::uint32_t& slot) {
    if (depth < fixed_depth_limit) {
        domain_type& d = fixed_scope(depth);
        const std::uint32_t at = __atomic_load_n(&slot, __ATOMIC_RELAXED);
        // As d.at_kept_slot, without a pointer to test.
        if (at < d.slots.size() && d.keys.data()[at].name == id.kept_if_known()) [[likely]] {
            cache_in(id, d.serial, at);
            return d.slots[at];
        }
    }
    return get_fixed_slow(id, depth, slot);
}

any& domain_manager::get_fixed_slow(var_id& id, std::size_t depth, std::uint32_t& slot) {
    // The name is not where it was found last (get_fixed tried that): as get_var
    // finds it, and where, for the next use of the scope.
    any& v = get_var(id);
    scope_stack& s = active();
    const std::size_t n = s.size();
    if (depth < n) {
        domain_type& d = s[n - 1 - depth];
        const auto at = reinterpret_cast<std::uintptr_t>(&v);
        const auto first = reinterpret_cast<std::uintptr_t>(d.slots.data());
        if (at >= first && at < first + d.slots.size() * sizeof(any))
            __atomic_store_n(&slot, static_cast<std::uint32_t>((at - first) / sizeof(any)), __ATOMIC_RELAXED);
    }
    return v;
}

any& domain_manager::get_var(std::string_view name) {
    auto find_in = [name](scope_stack& stack) -> any* {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (const std::uint64_t* i = it->find(name)) return &it->slot(*i);
        return nullptr;
    };
    if (act != &own)
        if (any* v = find_in(*act)) return *v;
    if (any* v = find_in(own)) return *v;
    throw_undefined_variable(name);
}

any domain_manager::get_var_at(var_id& id, std::size_t depth, std::size_t expected) {
    const std::size_t n = own.size();
    if (n == 0 || n != expected || depth >= n) return {};
    domain_type& s = own[n - 1 - depth];
    if (id.scope == s.serial) return s.slots[id.slot];
    const std::uint64_t* i = s.find(id);
    if (!i) return {};
    cache_in(id, s.serial, *i);
    return s.slots[*i];
}

std::shared_ptr<name_space> domain_manager::get_namespace() const {
    auto ns = std::make_shared<name_space>();
    const domain_type& g = own.front();
    for (const auto& [name, index] : g.entries())
        if (!builtins.contains(name)) ns->scope->domain_add_var_local(name, g.slots[index]);
    return ns;
}

}  // namespace qx
