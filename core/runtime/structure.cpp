#include "runtime/structure.h"

#include <cstddef>
#include <iostream>
#include <mutex>
#include <unordered_set>
#include <string_view>
#include <utility>
#include <vector>

#include "quenscript/allocator.h"
#include "quenscript/errors.h"
#include "quenscript/foreign_layouts.h"
#include "quenscript/cycles.h"
#include "quenscript/hash_map.h"
#include "quenscript/invoke.h"
#include "quenscript/process.h"
#include "quenscript/helpers.h"
#include "quenscript/stack_guard.h"
#include "quenscript/value_types.h"
#include "runtime/layout.h"

namespace qx {

namespace {

constexpr std::string_view parent_name = "parent";

// The special members' names with their hashes, taken once: every instance looks
// some of them up when it is made, released, copied, compared or printed.
struct hashed_member {
    std::string_view name;
    std::size_t hash;
    explicit hashed_member(std::string_view n) : name(n), hash(std::hash<std::string_view>{}(n)) {}
};
const hashed_member initialize_name{"initialize"};
const hashed_member finalize_name{"finalize"};
const hashed_member duplicate_name{"duplicate"};
const hashed_member equal_name{"equal"};
const hashed_member to_string_name{"to_string"};
// The name bits of the two an instance asks about every time it is made or released.
const std::uint64_t initialize_bit = domain_type::name_bit(initialize_name.hash);
const std::uint64_t finalize_bit = domain_type::name_bit(finalize_name.hash);

// The member's slot when the scope binds it to a value, else null; most
// instances bind none of the special members, and then nothing is copied.
const any* bound_member(const domain_type& scope, const hashed_member& member) {
    const std::uint64_t* i = scope.find(member.name, member.hash);
    if (!i) return nullptr;
    const any& value = scope.slot(*i);
    return value.has_value() ? &value : nullptr;
}

// The member's value (a handle of its own, so a callee that rebinds the member
// cannot free what is being called), or the null value when there is none.
any member_or_null(const domain_type& scope, const hashed_member& member) {
    const std::uint64_t* i = scope.find(member.name, member.hash);
    return i ? scope.slot(*i) : any();
}

// A scope's members as they are now, by handles of our own, in the scope's order.
class member_list {
public:
    explicit member_list(const domain_type& scope) {
        items.reserve(scope.size());
        for (const auto& [member, index] : scope.entries()) items.emplace_back(member, scope.slot(index));
    }
    // The index refers into items: no copies.
    member_list(const member_list&) = delete;
    member_list& operator=(const member_list&) = delete;
    // The member's value, or the null value.
    any find(std::string_view member) const {
        if (index.empty())
            for (std::size_t i = 0; i < items.size(); ++i) index.emplace(items[i].first, i);
        auto it = index.find(member);
        return it == index.end() ? any() : items[it->second].second;
    }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

private:
    std::vector<std::pair<std::string, any>> items;
    mutable flat_hash_map<std::string_view, std::size_t> index;  // made by the first find
};

// Member scopes come and go with every instance: each one's block (the scope
// and its shared count together) comes from a pool rather than the heap. The
// count's release code gives the block back to the pool of the copy of the
// core that made it, on whichever thread the last share goes.
template <class T>
struct scope_block_allocator {
    using value_type = T;
    scope_block_allocator() noexcept = default;
    template <class U>
    scope_block_allocator(const scope_block_allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n != 1) [[unlikely]]
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(pool.take());
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) [[unlikely]]
            return std::allocator<T>().deallocate(p, n);
        pool.give(p);
    }
    template <class U>
    bool operator==(const scope_block_allocator<U>&) const noexcept {
        return true;
    }
    static inline allocator_type<T, 64> pool;
};

template <class... A>
std::shared_ptr<domain_type> new_member_scope(A&&... args) {
    return std::allocate_shared<domain_type>(scope_block_allocator<domain_type>(), std::forward<A>(args)...);
}

// Member scopes of instances that went, emptied in place and kept with their
// storage for the next instances the build plan fills: a new instance then
// takes neither a block nor key and slot arrays, and its release gives none back.
// Only where the pools serve (the interpreting thread, no worker running), as
// the blocks themselves. Reached through a pointer: a module's copy of the core
// has static thread-local room for a pointer, not for the list.
struct kept_scopes {
    static constexpr std::size_t limit = 32;
    std::shared_ptr<domain_type> items[limit];
    std::size_t n = 0;
    // Scopes kept with their names, every value null: each still carries the
    // layout identity of those names, and the next instance of that layout is
    // filled without opening its names again (new_instance_scope).
    std::shared_ptr<domain_type> named[limit];
    std::size_t named_n = 0;
    // The member function callables those scopes held, each in its own record
    // that nothing else held: the next instances' member functions take them.
    static constexpr std::size_t callable_limit = 64;
    any::proxy* callables[callable_limit];
    std::size_t callable_n = 0;
    // Whole instances (park_instance), each still listed as a payload (cycles.h).
    static constexpr std::size_t parked_limit = 32;
    any::holder<structure>* parked[parked_limit];
    std::size_t parked_n = 0;
    // parked_limit, or 0 while the parked instances are let go (none is parked again).
    std::size_t parked_room = parked_limit;
    // Pointers' holders, every target null (park_pointer), each listed as well.
    any::holder<pointer>* pointers[parked_limit];
    std::size_t pointers_n = 0;
    kept_scopes() = default;
    kept_scopes(const kept_scopes&) = delete;
    kept_scopes& operator=(const kept_scopes&) = delete;
    ~kept_scopes() {
        release_parked();
        while (callable_n) any::release(callables[--callable_n]);
    }
    // Frees every parked instance as its release would have: no script code runs.
    void release_parked() noexcept {
        const std::size_t room = parked_room;
        parked_room = 0;
        while (parked_n) parked[--parked_n]->kill();
        while (pointers_n) pointers[--pointers_n]->kill();
        parked_room = room;
    }
};

thread_local constinit kept_scopes* kept_list = nullptr;
thread_local constinit bool kept_list_gone = false;

// A collection (or a count) of listed payloads sees what it would see had the
// parked instances been freed.
void release_parked_instances() noexcept {
    if (kept_scopes* k = kept_list) k->release_parked();
}

bool park_pointer(pointer& p) noexcept;

[[gnu::noinline, gnu::cold]] kept_scopes* make_kept_list() noexcept {
    if (kept_list_gone) return nullptr;
    struct owner {
        std::unique_ptr<kept_scopes> list;
        owner() noexcept {
            try {
                list.reset(new kept_scopes);
            } catch (...) {
            }
            kept_list = list.get();
            qx_impl::set_kept_release(release_parked_instances);
            qx_impl::keep_released_pointer = park_pointer;
        }
        // What is released after this goes is not kept; the kept scopes go now.
        ~owner() {
            qx_impl::keep_released_pointer = nullptr;
            kept_list = nullptr;
            kept_list_gone = true;
        }
    };
    thread_local owner o;
    return kept_list;
}

// A member function's callable that only this scope holds, as the builder made
// it (protected, no call running): nothing can tell it from a new one once its
// function is set again, and its release runs no script code.
bool reusable_callable(const any::proxy* p) noexcept {
    if (!p || p->refcount != 1 || p->protect_level != 1 || p->is_rvalue) return false;
    if (&typeid(*p->data) != &typeid(any::holder<callable>)) return false;
    const callable& c = static_cast<const any::holder<callable>*>(p->data)->held;
    return c.kind == callable::member_function && c.pins.state == 0;
}

// Whether the record p is one a kept scope keeps in its slot: reusable_scalar,
// reusable_null or reusable_callable, this core's holders told by their first
// word (any other holder by its type).
[[gnu::always_inline]] inline bool reusable_member(const any::proxy* p) noexcept {
    if (p->refcount != 1 || p->is_rvalue) return false;
    const any::baseHolder* h = p->data;
    const void* w = foreign::first_word(h);
    if (w == foreign::holders.number || w == foreign::holders.boolean || h == null_holder)
        return p->protect_level == 0;
    if (w != foreign::holders.callable) {
        const std::type_info& t = typeid(*h);
        if (&t == &typeid(any::holder<numeric>) || &t == &typeid(any::holder<bool>)) return p->protect_level == 0;
        if (&t != &typeid(any::holder<callable>)) return false;
    }
    if (p->protect_level != 1) return false;
    const callable& c = static_cast<const any::holder<callable>*>(h)->held;
    return c.kind == callable::member_function && c.pins.state == 0;
}

void keep_callables(kept_scopes& k, domain_type& d) noexcept {
    for (std::size_t i = 0; i < d.size() && k.callable_n < kept_scopes::callable_limit; ++i) {
        any& v = d.slot(i);
        if (reusable_callable(v.content)) k.callables[k.callable_n++] = std::exchange(v.content, nullptr);
    }
}

// Empties the scope an instance alone held and keeps it, when it is small
// (such a scope keeps its storage when emptied). The values go in slot order, as
// the scope's destructor releases them; a finalizer that runs meanwhile cannot
// reach the scope.
// As keep_scope, for a scope whose names share a layout: the names stay, and
// so do the member function callables and the scalar records only it held (the
// next instance's members take them where they are); the other values go in
// slot order, after the scope holds none of them.
void keep_named_scope(std::shared_ptr<domain_type>& scope) noexcept {
    domain_type& d = *scope;
    any::proxy* held[domain_type::small_limit];
    const std::size_t n = d.size();
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
        any::proxy*& p = d.slot(i).content;
        if (p && !reusable_member(p)) held[m++] = std::exchange(p, nullptr);
    }
    // What a scope emptied by clear() would have, beside its names.
    d.redefinable = false;
    d.refuse_redefinition = false;
    kept_scopes* now = kept_list;
    // Nothing to let go (every member was a record it keeps): no script code
    // ran, so the list and the pools are as keep_scope found them.
    if (m == 0) [[likely]] {
        now->named[now->named_n++] = std::move(scope);
        return;
    }
    for (std::size_t i = 0; i < m; ++i) any::release(held[i]);
    // Finalizers may have changed the list, or started a worker.
    now = kept_list;
    if (!now || now->named_n == kept_scopes::limit || scope.use_count() != 1 || !qx_impl::pools_usable()) return;
    now->named[now->named_n++] = std::move(scope);
}

void keep_scope(std::shared_ptr<domain_type>& scope) noexcept {
    if (!qx_impl::pools_usable()) return;
    domain_type& d = *scope;
    if (d.size() > domain_type::small_limit || d.has_index()) return;
    kept_scopes* k = kept_list;
    if (!k && !(k = make_kept_list())) return;
    if (d.shares_identity() && d.size() != 0 && k->named_n != kept_scopes::limit && !member_layouts_off())
        return keep_named_scope(scope);
    if (k->n == kept_scopes::limit) return;
    keep_callables(*k, d);
    d.clear();
    // Finalizers may have changed the list, or started a worker.
    k = kept_list;
    if (!k || k->n == kept_scopes::limit || scope.use_count() != 1 || d.size() != 0 || !qx_impl::pools_usable())
        return;
    k->items[k->n++] = std::move(scope);
}

void report_finalize_error(const std::string& struct_name, std::string_view text) noexcept {
    try {
        std::cerr << "Error in finalize of struct \"" << struct_name << "\": " << text << std::endl;
    } catch (...) {
    }
}

}  // namespace

struct_name::struct_name(const std::string& text) {
    // Never freed: instances may outlive every definition of their struct.
    static std::mutex lock;
    static auto* const names = new std::unordered_set<std::string>;
    const std::lock_guard<std::mutex> guard(lock);
    kept = &*names->insert(text).first;
}

std::ostream& operator<<(std::ostream& os, const struct_name& n) { return os << *n.kept; }

bool binds_initialize(const domain_type& scope) {
    return scope.may_hold(initialize_bit) && bound_member(scope, initialize_name);
}

structure::structure(const type_id& type, struct_name n, const domain_type& prototype)
    : name(n), scope(new_member_scope(prototype)), id(type) {
    const any f = member_or_null(*scope, initialize_name);
    if (f.has_value()) invoke_callable_1(f, make_shadow());
}

structure::structure(const type_id& type, struct_name n, domain_type&& members)
    : name(n), scope(new_member_scope(std::move(members))), id(type) {
    // The builder's scope refuses redefinitions; an instance's scope, like a copy, does not.
    scope->refuse_redefinition = false;
}

namespace {

// new_instance_scope when the scope kept last is not of the layout asked for.
[[gnu::noinline]] std::shared_ptr<domain_type> instance_scope_searched(kept_scopes* k, scope_identity layout) {
    if (!k) [[unlikely]]
        return new_member_scope();
    for (std::size_t i = k->named_n; layout && i-- > 0;)
        if (k->named[i]->identity() == layout) {
            std::shared_ptr<domain_type> s = std::move(k->named[i]);
            if (i != --k->named_n) k->named[i] = std::move(k->named[k->named_n]);
            return s;
        }
    if (k->n) [[likely]]
        return std::move(k->items[--k->n]);
    // Names of another layout: emptied, as a scope of the other list is.
    if (k->named_n) {
        std::shared_ptr<domain_type> s = std::move(k->named[--k->named_n]);
        s->clear();
        return s;
    }
    return new_member_scope();
}

}  // namespace

std::shared_ptr<domain_type> new_instance_scope(scope_identity layout) {
    // Most often the instance released last was of the same layout.
    kept_scopes* k = kept_list;
    if (k && layout && k->named_n) [[likely]] {
        std::shared_ptr<domain_type>& top = k->named[k->named_n - 1];
        if (top->identity() == layout) {
            --k->named_n;
            return std::move(top);
        }
    }
    return instance_scope_searched(k, layout);
}

namespace {

// The holder whose payload held is (its member "held").
template <class T>
any::holder<T>* holder_of(T& held) noexcept {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t at = offsetof(any::holder<T>, held);
#pragma GCC diagnostic pop
    return reinterpret_cast<any::holder<T>*>(reinterpret_cast<char*>(&held) - at);
}

// Whether letting s go runs nothing and leaves its scope as a plan fills it:
// no finalizer (that runs under the general release), the names of a layout
// (not one with a member added later), every member null or reusable_member.
bool parkable(const structure& s) noexcept {
    if (s.shadow || !s.scope) return false;
    const domain_type& d = *s.scope;
    if (d.may_hold(finalize_bit) || !d.shares_identity() || d.has_index() || s.scope.use_count() != 1) return false;
    const std::size_t n = d.size();
    for (std::size_t i = 0; i < n; ++i) {
        const any::proxy* p = d.slot(i).content;
        if (p && !reusable_member(p)) return false;
    }
    return true;
}

// Parks s, which is parkable, where k has room.
void park_checked(kept_scopes& k, structure& s) noexcept {
    // What a scope emptied by clear() would have, beside its names.
    domain_type& d = *s.scope;
    d.redefinable = false;
    d.refuse_redefinition = false;
    k.parked[k.parked_n++] = holder_of(s);
}

// A pointer let go, kept when what its release lets go runs nothing: its target
// shared with another holder, or a parkable instance, or none.
bool park_pointer(pointer& p) noexcept {
    kept_scopes* k = kept_list;
    if (!k || k->pointers_n >= k->parked_room) return false;
    any::proxy* t = p.target.content;
    if (t && t->refcount == 1) {
        if (&typeid(*t->data) != &typeid(any::holder<structure>)) return false;
        auto* instance = static_cast<any::holder<structure>*>(t->data);
        if (!parkable(instance->held)) return false;
        // The instance is parked as its own release would park it, and its
        // record goes empty: nothing asks again.
        if (k->parked_n < k->parked_room) {
            park_checked(*k, instance->held);
            t->data = nullptr;
        }
    }
    k->pointers[k->pointers_n++] = holder_of(p);
    p.target.recycle();
    return true;
}

}  // namespace

bool park_instance(structure& s) noexcept {
    // The list exists only on a thread the pools serve. Nothing parked is shared
    // with another thread, so a worker running meanwhile changes nothing here.
    kept_scopes* k = kept_list;
    if (!k && (!qx_impl::pools_usable() || !(k = make_kept_list()))) [[unlikely]]
        return false;
    if (k->parked_n >= k->parked_room || !parkable(s)) return false;
    park_checked(*k, s);
    return true;
}

any::holder<pointer>* take_parked_pointer() noexcept {
    kept_scopes* k = kept_list;
    if (!k || !k->pointers_n) return nullptr;
    return k->pointers[--k->pointers_n];
}

any::holder<structure>* take_parked_instance(scope_identity layout) noexcept {
    kept_scopes* k = kept_list;
    if (!k || !k->parked_n || !layout) return nullptr;
    // Most often the instance released last was of the same layout.
    any::holder<structure>* h = k->parked[k->parked_n - 1];
    if (h->held.scope->identity() != layout) return nullptr;
    --k->parked_n;
    return h;
}

void drop_parked_instance(any::holder<structure>* h) noexcept {
    h->held.finalized = true;
    h->kill();
}

any::proxy* take_kept_callable() noexcept {
    if (kept_scopes* k = kept_list; k && k->callable_n) [[likely]]
        return k->callables[--k->callable_n];
    return nullptr;
}

structure::structure(shadow_of_t, const structure& of) : shadow(true), name(of.name), scope(of.scope), id(of.id) {}

structure::structure(const structure& other)
    : name(other.name), scope(new_member_scope()), id(other.id) {
    qx_impl::check_stack();
    // Copying a member may run its duplicate member, which may change or free the
    // source: its members are read once, into handles of our own (snapshot.h).
    const any source = other.make_shadow();
    const member_list src(*other.scope);
    domain_type& mine = *scope;

    // The copy gets a copied parent; inherited members the source never rebound
    // stay shared between the copy and its parent, as they were in the source.
    const any p = src.find(parent_name);
    if (p.is<structure>()) {
        const member_list p_members(*p.unsafe_val<structure>().scope);
        const any q = copy(p);
        mine.domain_add_var_local(parent_name, q);
        for (const auto& [member, value] : member_list(*q.const_val<structure>().scope)) {
            // The parent's own "parent" must not replace the copied parent.
            if (member == parent_name) continue;
            const any mine_in_src = src.find(member);
            if (mine_in_src.content == p_members.find(member).content)
                mine.domain_add_var_local(member, value);
            else
                mine.domain_add_var_local(member, copy(mine_in_src));
        }
    }
    for (const auto& [member, value] : src)
        if (!mine.contains(member)) mine.domain_add_var_local(member, copy(value));

    const any f = member_or_null(mine, duplicate_name);
    if (f.has_value()) invoke_callable_2(f, make_shadow(), source);
}

structure::~structure() {
    if (shadow || !scope) return;
    // Most structs bind no "finalize": the scope's name bits tell without a search.
    if (!finalized && scope->may_hold(finalize_bit)) finalize_now();
    if (scope.use_count() == 1) keep_scope(scope);
}

bool structure::finalize_now() {
    if (shadow || finalized || !scope) return false;
    finalized = true;
    const any* member = bound_member(*scope, finalize_name);
    if (!member) return false;
    const any f = *member;
    // Cannot fail: a finalizer runs from a destructor, so its errors are reported here.
    try {
        invoke_callable_1(f, make_shadow());
    } catch (const debugger_marker& m) {
        // An interrupt or exit request takes effect once the release is done.
        current_process->defer_request(m.kind == debugger_marker::exit_request);
    } catch (const std::exception& e) {
        report_finalize_error(name, e.what());
    } catch (const lang_error& e) {
        report_finalize_error(name, e.message);
    } catch (...) {
        report_finalize_error(name, "unknown error");
    }
    return true;
}

any structure::make_shadow() const { return any::make<structure>(shadow_of, *this); }

any& structure::get_var_missed(var_id& member) {
    domain_type& members = *scope;
    // Instances holding the same names in the same slots share one identity: a
    // site that cached a slot on one of them reads it on the next without a search.
    if (!members.shares_identity() && !member_layouts_off()) {
        members.take_layout();
        if (member.scope == members.identity()) return members.slot(member.slot);
    }
    // One search answers both whether the member exists and where.
    const std::uint64_t* i = members.find(member.name, member.hashed());
    if (!i) throw runtime_error("Struct \"" + name.text() + "\" have no member called \"" + member.name + "\".");
    cache_in(member, members.identity(), *i);
    return members.slot(*i);
}

bool structure::operator==(const structure& other) const {
    qx_impl::check_stack();
    if (this != &other && !(other.id == id)) return false;
    // Comparing may run script code that frees either instance (snapshot.h): the
    // scopes are held here, the members compared through handles of our own.
    const std::shared_ptr<domain_type> theirs = other.scope;
    if (!shadow) {
        const any f = member_or_null(*scope, equal_name);
        if (f.has_value()) {
            const any r = invoke_callable_2(f, make_shadow(), other.make_shadow());
            return r.const_val<bool>();
        }
    }
    for (const auto& [member, a] : member_list(*scope)) {
        if (member == parent_name) continue;
        const any b = theirs->get_var(member);
        if (!a.has_value() && !b.has_value()) continue;
        if (!a.has_value() || !b.has_value()) return false;
        if (!(b == a)) return false;
    }
    return true;
}

std::string structure::text() const {
    qx_impl::check_stack();
    const any f = member_or_null(*scope, to_string_name);
    if (f.is<callable>()) return invoke_callable_1(f, make_shadow()).to_string();
    return "[qx::structure_" + name.text() + "]";
}

}  // namespace qx

namespace qx_impl {

void value_rules<qx::structure>::visit(const qx::structure& s, value_visitor& v) {
    if (!s.scope) return;
    v.shared(
        s.scope.get(), s.scope.use_count(),
        [](const void* scope, value_visitor& in) {
            const auto& members = *static_cast<const qx::domain_type*>(scope);
            for (std::size_t i = 0; i < members.size(); ++i) in.value(members.slot(i));
        },
        [](const void* scope) noexcept { const_cast<qx::domain_type*>(static_cast<const qx::domain_type*>(scope))->clear(); });
}

}  // namespace qx_impl
