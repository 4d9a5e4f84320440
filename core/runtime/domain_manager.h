// The scope stack of one instance: the global scope first, the innermost last.
// A running fiber redirects it to its own stack of scopes through the external
// slot that the manager shares with its instance (and its subcontexts).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/hash_map.h"
#include "runtime/domain.h"
#include "lexer/var_id.h"

namespace qx {

class name_space;
class domain_manager;

// Where a fiber or a task puts its own stack of scopes while it runs, or nothing
// (each instance then works on its own stack). An instance and its subcontexts
// share one. Every scope manager that reads through it keeps its active stack as
// one pointer, which each change of the slot renews: whatever changes the active
// stack (a fiber's switch, a task, an import) goes through set().
class scope_slot {
public:
    using scope_stack = stack_type<domain_type>;

    scope_slot() = default;
    scope_slot(const scope_slot&) = delete;
    scope_slot& operator=(const scope_slot&) = delete;
    // Managers still reading through it (a subcontext's instance that garbage
    // collection frees after its parent's) read through their own slots after.
    ~scope_slot();

    scope_stack* get() const noexcept { return stack; }
    operator scope_stack*() const noexcept { return stack; }
    scope_slot& operator=(scope_stack* s) noexcept {
        set(s);
        return *this;
    }
    void set(scope_stack* s) noexcept;

private:
    friend class domain_manager;
    scope_stack* stack = nullptr;
    // The managers reading through this slot, linked through next_reader.
    domain_manager* readers = nullptr;
};

class domain_manager {
public:
    using scope_stack = stack_type<domain_type>;

    // Reading through a slot of its own (own_slot()).
    explicit domain_manager(std::uint64_t stack_size);
    // external: the slot for a fiber's stack (empty when none runs) that the
    // manager shares with others.
    domain_manager(scope_slot& external, std::uint64_t stack_size);
    domain_manager(const domain_manager&) = delete;
    domain_manager& operator=(const domain_manager&) = delete;
    ~domain_manager();

    // --- scopes (on the active stack) -----------------------------------------
    // A scope kept with its names by a call is forgotten by the stack's slow
    // push, which only a push at or above such a scope takes.
    void add_domain() { active().emplace_back(); }
    // Pushes a call's scope, which may still have the names of the last call
    // popped at this place (pop_call_scope_to): the caller rebinds them or
    // forgets them before anything else sees the scope.
    domain_type& add_call_domain() { return active().emplace_back_keeping(); }
    // Empties the innermost scope in place, then drops it. No-op on an empty
    // active stack; the global scope of the own stack is never dropped.
    void remove_domain() noexcept;
    // Drops scopes of the active stack until depth remain, as remove_domain does:
    // the way back to the depth a block or a call started at, on every way out.
    void remove_domains_above(std::size_t depth) noexcept;
    // Drops scopes of stack, innermost first, until depth remain; each is emptied
    // in place before it goes, since finalizers that run meanwhile may push and pop
    // scopes (relocating it) or bind in it again. Every scope stack ends here.
    static void drop_scopes(scope_stack& stack, std::size_t depth = 0) noexcept;
    // As remove_domains_above, for a call or block that pushed one scope at depth:
    // normally exactly that one is left above it.
    void pop_scopes_to(std::size_t depth) noexcept {
        scope_stack& s = active();
        if (s.size() == depth + 1 && depth != 0) [[likely]]
            s.pop_back();
        else
            remove_domains_above(depth);
    }
    // At most this many parameters are kept with their slots by a call's scope.
    static constexpr std::size_t kept_slots = 6;
    // As pop_scopes_to, for a call's scope: when it holds exactly the
    // parameters of layout (its identity; 0: none), count of them, at most
    // kept_slots, only their values go and the names and slots stay for the
    // next call at this place. The values are released once the scope is off
    // the stack, first to last. Inline in every call frame: a call of its own
    // cost more than the names save.
    [[gnu::always_inline]] void pop_call_scope_to(std::size_t depth, scope_identity layout,
                                                  std::size_t count) noexcept {
        if (!pop_call_scope(depth, layout, count)) [[unlikely]]
            remove_domains_above(depth);
    }
    // pop_call_scope_to's common case: false, with nothing done, when the
    // active stack is not exactly one scope above depth (the caller then
    // runs remove_domains_above(depth)). Apart, so that a call frame's
    // general case needs only its instance, not this manager's address.
    [[gnu::always_inline]] bool pop_call_scope(std::size_t depth, scope_identity layout, std::size_t count) noexcept {
        scope_stack& s = active();
        if (s.size() != depth + 1 || depth == 0) [[unlikely]]
            return false;
        domain_type& d = s.back();
        // The layout as identity: no name bound since, so exactly its
        // count of slots, and no index either.
        if (d.serial == layout) [[likely]] {
            any::proxy* held[kept_slots];
            d.empty_slots_into<kept_slots>(held, count);
            d.redefinable = false;
            d.refuse_redefinition = false;
            s.pop_back_as_is();
            any::release(held[0]);
            // Most calls pass one argument: no loop for them.
            if (count != 1) [[unlikely]]
                for (std::size_t i = 1; i < count; ++i) any::release(held[i]);
            return true;
        }
        const std::size_t n = d.slots.size();
        // A call without parameters that bound nothing: as pop_back leaves it.
        if (n == 0) [[likely]] {
            s.pop_back_empty();
            return true;
        }
        return pop_other_call_scope(s, layout, count);
    }
    // pop_call_scope for a call scope holding names under another identity.
    // One whose identity is a layout holds the parameters of layout (count of
    // them), then the names its body defined (push_layout_name): their values
    // go, the parameters' names stay for the next call. Any other is popped.
    [[gnu::noinline]] static bool pop_other_call_scope(scope_stack& s, scope_identity layout,
                                                       std::size_t count) noexcept;
    // Drops the last k names of d, d going back to the layout it had before
    // they were defined (push_layout_name): layout, whose names have the
    // name bits bits. For a body that defined them, at its return, so that
    // the call's end finds the scope of its parameters alone. Each value is
    // handed to take(i, record), the last first (i counts from the first of
    // the k), once its slot is gone: take must run no script code.
    template <class Take>
    [[gnu::always_inline]] static void cut_call_names(domain_type& d, std::size_t k, std::uint64_t bits,
                                                      scope_identity layout, Take&& take) noexcept {
        for (std::size_t i = k; i-- > 0;) {
            any::proxy* p = std::exchange(d.slots.back().content, nullptr);
            // An empty slot and a key hold nothing to release.
            d.slots.pop_back();
            d.keys.pop_back();
            take(i, p);
        }
        d.name_bits = bits;
        d.serial = layout;
    }
    // Empties the innermost scope in place; it gets a new identity.
    void clear_domain();

    // The stack in the external slot when it holds one, else the own stack.
    scope_stack& active() noexcept { return *act; }
    domain_type& innermost() {
        scope_stack& s = active();
        if (s.empty()) [[unlikely]]
            throw_no_scope();
        return s.back();
    }
    domain_type& global() noexcept { return own.front(); }
    scope_stack& own_stack() noexcept { return own; }
    scope_slot& external_slot() noexcept { return *external; }
    // The slot of a manager made without one: an instance's, which its
    // subcontexts share.
    scope_slot& own_slot() noexcept { return slot_of_own; }

    // --- definitions (innermost scope of the active stack) --------------------
    domain_manager& add_var(std::string_view name, const any& value) {
        add_var_no_return(name, value, false);
        return *this;
    }
    void add_var_no_return(std::string_view name, const any& value, bool override_ = false);
    void add_var_no_return(var_id& id, const any& value, bool override_ = false);
    // As add_var_no_return by name (the same refusal), with the hash taken from the identifier.
    void define(var_id& id, const any& value, bool override_ = false);
    domain_manager& add_buildin_var(std::string_view name, const any& value);
    domain_manager& add_buildin_type(std::string_view name, std::function<any()> constructor,
                                     const std::type_info& type, std::shared_ptr<name_space> extension = {});

    // --- lookups --------------------------------------------------------------
    // The nearest binding of the identifier's name: always the innermost, since a
    // cached position is used only while the scope there carries the cached
    // identity and no name of the same slot was bound anywhere since the search
    // (for a binding in the innermost scope no count is needed). Costs two compares
    // and two indexed reads. Else a name cached in the innermost scope that this
    // innermost scope binds at the same slot (a new call of the same function) is
    // the innermost binding too, whatever scope the identifier saw last.
    any& get_var(var_id& id) { return get_var_inline(id); }
    // get_var inlined where it is: for the few hot callers (a call site's
    // callee), a call of its own cost a third of the read.
    [[gnu::always_inline]] any& get_var_inline(var_id& id) {
        if (act != &own) [[unlikely]]
            return get_var_external(id);
        const std::uint64_t n = own.size();
        const std::uint64_t at = id.at_bottom ? 0 : n - 1 - id.depth;
        if (at < n) [[likely]] {
            domain_type& s = own[at];
            if (s.serial == id.scope &&
                binding_counts[id.epoch_slot].load(std::memory_order_relaxed) == id.epoch) [[likely]]
                return s.slots[id.slot];
            if (at + 1 == n)
                if (any* v = s.at_cached_kept_slot(id)) [[likely]] {
                    cache_innermost(id, s.serial);
                    return *v;
                }
        }
        return search(own, id);
    }
    any& get_var(std::string_view name);
    // The binding of a name that the compiler proved to be bound by the running
    // function itself, depth scopes out of the innermost scope of the active stack
    // (expr_tree nodes, tree.h). That scope is then the nearest binding, so the
    // identifier's cached slot serves while the scope carries the cached identity,
    // with no test of what binds the name further in. Else (a new call, a new
    // pass) the scope's slot at slot, where the name was found last, when it
    // still holds the name; else the name is found as get_var finds it. Names and
    // scopes stay as they are, so what get_var answers is what this answers.
    // A depth of fixed_depth_limit or more is always found as get_var finds it.
    [[gnu::always_inline]] any& get_fixed(var_id& id, std::size_t depth, std::uint32_t& slot) {
        if (depth < fixed_depth_limit) [[likely]] {
            domain_type& d = fixed_scope(depth);
            if (d.serial == id.scope) [[likely]]
                return d.slots[id.slot];
        }
        return get_fixed_missed(id, depth, slot);
    }
    // The scope depth out from the innermost one of the active stack, for a depth
    // below fixed_depth_limit: an empty guard scope, whose identity no identifier
    // ever caches, when the stack is not that deep. The inline part of get_fixed.
    [[gnu::always_inline]] domain_type& fixed_scope(std::size_t depth) noexcept { return act->from_top(depth); }
    // The rest of get_fixed, out of line: a new call or pass finds the name at
    // the slot it was found in last, else as get_var finds it.
    any& get_fixed_missed(var_id& id, std::size_t depth, std::uint32_t& slot);
    // The compile-time value of the identifier: its binding in the own scope depth
    // levels out, or the null value (also when there are not exactly expected
    // scopes); never fails.
    any get_var_at(var_id& id, std::size_t depth, std::size_t expected);
    // The global names that are not built-in, sharing their records.
    std::shared_ptr<name_space> get_namespace() const;

    // "The scope stack is empty." (an internal error)
    [[noreturn]] static void throw_no_scope();
    // "Target domain exist variable \"<name>\"."
    [[noreturn]] static void throw_exists(std::string_view name);

    // The names added as built-in.
    const name_set& builtin_names() const noexcept { return builtins; }

private:
    // What a search that found the binding in the innermost scope keeps.
    static void cache_innermost(var_id& id, scope_identity serial) noexcept {
        id.scope = serial;
        id.depth = 0;
        id.at_bottom = false;
        id.epoch_slot = var_id::never_counted;
        id.epoch = binding_counts[var_id::never_counted].load(std::memory_order_relaxed);
    }
    any& get_var_external(var_id& id);
    // Binds a member in a struct builder's scope; "Target domain exist variable" when bound.
    static void bind_member(domain_type& s, var_id& id, const any& value);
    // Apart, so that the path through get_fixed_missed that finds the name at
    // its slot saves no registers.
    [[gnu::noinline]] any& get_fixed_slow(var_id& id, std::size_t depth, std::uint32_t& slot);
    // Searches from the innermost scope; refreshes the identifier's depth, slot and
    // identity. A scope that still carries the cached identity answers by the
    // cached slot, without a search inside it.
    any& search(scope_stack& stack, var_id& id);
    any* try_search(scope_stack& stack, var_id& id);

    friend class scope_slot;
    void renew_active() noexcept { act = external->stack ? external->stack : &own; }

    void attach() noexcept;

    scope_slot slot_of_own;
    scope_slot* external;
    // The active stack: the external slot's stack, or own.
    scope_stack* act;
    domain_manager* next_reader = nullptr;
    scope_stack own;
    name_set builtins;
};

}  // namespace qx
