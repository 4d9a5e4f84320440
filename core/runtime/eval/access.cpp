// Member access, indexing, calls, object creation, type identities, pointers
// and structured binding.
#include <cmath>
#include <memory>
#include <new>

#include "quenscript/sequence_iterators.h"
#include "quenscript/snapshot.h"
#include "quenscript/stack_guard.h"
#include "runtime/direct_methods.h"
#include "runtime/eval/direct_args.h"
#include "runtime/eval/in_place.h"
#include "runtime/eval/leaf.h"
#include "runtime/eval/member_calls.h"
#include "runtime/eval/member_rule.h"
#include "runtime/name_space.h"
#include "runtime/runtime.h"
#include "runtime/structure.h"
#include "runtime/type.h"

namespace qx {

namespace {

[[noreturn]] void unsupported(const char* op) {
    throw runtime_error(std::string("Unsupported operator operations(") + op + ").");
}

[[gnu::always_inline]] inline var_id& member_id(token_base* member) {
    if (!member || member->type() != token_types::id) throw internal_error("Null pointer accessed.");
    return static_cast<token_id*>(member)->id;
}

[[noreturn]] void missing_key(const std::string& name) {
    throw runtime_error("Key \"" + name + "\" does not exist.");
}

using in_place::max_growth;

// Position designated by index i in a sequence of `size` elements. A negative
// index counts from the end: it is refused when its magnitude exceeds the size,
// otherwise the position is size + i truncated toward zero, which always lies
// inside the sequence (-0.5 on three elements is position 2). NaN, infinities
// and positions out of reach fail.
std::uint64_t element_position(const any& i, std::uint64_t size, bool may_grow) {
    if (!i.is<numeric>()) throw runtime_error("Index must be a numeric.");
    const numeric& n = i.unsafe_cval<numeric>();
    std::uint64_t pos;
    if (n.is_integer) {
        const std::int64_t k = n.value.i;
        if (k < 0) {
            const std::uint64_t back = k == INT64_MIN ? std::uint64_t(1) << 63 : static_cast<std::uint64_t>(-k);
            if (back > size) throw runtime_error("Out of range.");
            return size - back;
        }
        pos = static_cast<std::uint64_t>(k);
    } else {
        const long double f = n.value.f;
        if (!std::isfinite(f) || f >= 9.2e18L || f <= -9.2e18L) throw runtime_error("Out of range.");
        if (f < 0) {
            const long double from_end = static_cast<long double>(size) + f;
            if (from_end < 0) throw runtime_error("Out of range.");
            // A tiny negative i can round the sum up to size itself.
            const auto p = static_cast<std::uint64_t>(from_end);  // toward zero
            return p < size ? p : size - 1;
        }
        pos = static_cast<std::uint64_t>(f);
    }
    if (pos >= size && (!may_grow || pos - size >= max_growth)) throw runtime_error("Out of range.");
    return pos;
}

// Makes the array long enough for pos; each new position gets its own 0.
any& array_slot(const any& a, const any& i, bool write) {
    const array_type& ro = a.const_val<array_type>();
    const std::uint64_t size = ro.size();  // a deque works its size out: once
    std::uint64_t pos = element_position(i, size, true);
    if (write || pos >= size) {
        array_type& arr = a.val<array_type>();
        while (arr.size() <= pos) arr.push_back(any::make<numeric>(0));
        return arr[pos];
    }
    return const_cast<any&>(ro[pos]);
}

any& map_slot(const any& a, const any& key) {
    const hash_map_type& ro = a.const_val<hash_map_type>();
    auto it = ro.find(key);
    if (it != ro.end()) return const_cast<any&>(it->second);
    hash_map_type& map = a.val<hash_map_type>();
    // A new entry is mostly stepped next (m[k] += 1): a holder of its own takes
    // that in place.
    return map.try_emplace(qx::copy(key), any::make_private<numeric>(0)).first->second;
}

}  // namespace

std::atomic<const void*> leaf::detail::plain_member_words[3] = {};

bool leaf::detail::holds_member_function_slow(const any& v) noexcept {
    const std::type_info& t = typeid(*v.content->data);
    const int k = &t == &typeid(any::holder<array_type>)    ? 0
                  : &t == &typeid(any::holder<structure>)   ? 1
                  : &t == &typeid(any::holder<std::string>) ? 2
                                                            : -1;
    if (k >= 0) {
        plain_member_words[k].store(foreign::first_word(v.content->data), std::memory_order_relaxed);
        return false;
    }
    // This core's numbers and pointers are no callables either.
    if (&t == &typeid(any::holder<numeric>) || &t == &typeid(any::holder<pointer>)) return false;
    if (&t != &typeid(any::holder<callable>) && !v.is<callable>()) return false;
    return v.unsafe_val<callable>().kind == callable::member_function;
}

const any* leaf::element(runtime_type& rt, const runtime_type::node* n) {
    token_base* t = n ? n->data : nullptr;
    if (!t || t->type() != token_types::signal || static_cast<token_signal*>(t)->signal != signal_types::access)
        return nullptr;
    const any* i = leaf::value(rt, n->right);
    if (!i) return nullptr;
    const any* a = leaf::value(rt, n->left);
    if (!a || !a->is<array_type>()) return nullptr;
    return &array_slot(*a, *i, false);
}

// The member read in place: the slot the member's identifier cached, when the
// instance carries the layout (or, layouts apart, the scope) it was cached on.
const any* leaf::member(runtime_type& rt, const runtime_type::node* n) {
    const signal_types s = static_cast<token_signal*>(n->data)->signal;
    if (s != signal_types::dot && s != signal_types::arrow) return nullptr;
    const runtime_type::node* r = n->right;
    token_base* m = r ? r->data : nullptr;
    if (!m || m->type() != token_types::id || member_layouts_off()) return nullptr;
    const any* o = leaf::value(rt, n->left);
    if (o) o = member_object(*o, s == signal_types::arrow);
    return o ? instance_member(*o, static_cast<token_id*>(m)->id) : nullptr;
}

namespace {

// What a property read site met last: a receiver holder of exactly this type
// finds the member in its type's extension table, in the slot the member's
// identifier caches, holding this property, which has a direct routine.
// Checked in full on every read (as the member call sites check theirs), so an
// entry is never trusted beyond what the general lookup would find; one table
// per thread, indexed by the member's token.
struct property_site {
    const token_base* site = nullptr;
    const std::type_info* receiver = nullptr;
    const std::shared_ptr<name_space>* ext = nullptr;
    const any::baseHolder* property = nullptr;
    direct_method_fn direct = nullptr;
    leaf::property_kind kind = leaf::property_kind::none;
};

constexpr std::size_t property_site_count = 128;

// On the heap: a module's copy of the core has room in its thread-local block
// for a pointer, not for a table.
thread_local property_site* property_sites = nullptr;

[[gnu::noinline, gnu::cold]] property_site* make_property_sites() {
    struct owner {
        std::unique_ptr<property_site[]> table{new property_site[property_site_count]};
    };
    thread_local owner kept;
    property_sites = kept.table.get();
    return property_sites;
}

[[gnu::always_inline]] inline property_site& property_site_of(const token_base* member) {
    property_site* sites = property_sites;
    if (!sites) [[unlikely]]
        sites = make_property_sites();
    const auto p = reinterpret_cast<std::uintptr_t>(member);
    return sites[((p >> 4) ^ (p >> 11)) & (property_site_count - 1)];
}

// The site's entry for the property member names on o, when it still holds
// for o; else nullptr.
[[gnu::always_inline]] inline const property_site* property_entry(const any& o, const token_base* member) noexcept {
    if (!o.content) return nullptr;
    const property_site& e = property_site_of(member);
    const any::baseHolder* h = o.content->data;
    if (e.site != member || e.receiver != &typeid(*h)) return nullptr;
    const name_space* ns = e.ext->get();
    const var_id& id = static_cast<const token_id*>(member)->id;
    if (!ns || id.scope != ns->scope->identity()) return nullptr;
    const any& f = ns->scope->slot(id.slot);
    return f.content && f.content->data == e.property ? &e : nullptr;
}

// The direct routine of the property member names on o, when the site's entry
// still holds for o; else nullptr.
[[gnu::always_inline]] inline direct_method_fn remembered_property(const any& o, const token_base* member) noexcept {
    const property_site* e = property_entry(o, member);
    return e ? e->direct : nullptr;
}

// What a compiled node may make of the property: only this core's own
// properties of its arrays, texts, lists, maps and sets, told by the
// receiver's holder and the name (the extension tables are closed to
// scripts, and only this core registers direct routines). Each of them reads
// its container and nothing else.
leaf::property_kind kind_of_property(const std::type_info& t, const std::string& name) noexcept {
    using leaf::property_kind;
    if (&t == &typeid(any::holder<array_type>)) {
        if (name == "size") return property_kind::array_size;
        if (name == "back") return property_kind::array_back;
        if (name == "front") return property_kind::array_front;
        return property_kind::none;
    }
    if (&t == &typeid(any::holder<std::string>)) return name == "size" ? property_kind::text_size : property_kind::none;
    if (&t == &typeid(any::holder<list_type>) || &t == &typeid(any::holder<hash_map_type>) ||
        &t == &typeid(any::holder<hash_set_type>))
        return name == "size" ? property_kind::direct_size : property_kind::none;
    return property_kind::none;
}

// Remembers the property with a direct routine that the general read of
// member on o has just found in the extension table of o's type.
[[gnu::noinline, gnu::cold]] void remember_property(const any& o, token_base* member) {
    if (!o.content || member->type() != token_types::id || member_layouts_off()) return;
    const member_rule rule = member_rule_of(o);
    if (rule != member_rule::extension && rule != member_rule::hash_map) return;
    const any::baseHolder* h = o.content->data;
    const std::shared_ptr<name_space>& ext = h->get_ext();
    if (!ext) return;
    var_id& id = static_cast<token_id*>(member)->id;
    if (id.scope != ext->scope->identity()) return;
    const any& m = ext->scope->get_var(id);
    if (!m.is<callable>() || m.unsafe_val<callable>().kind != callable::property) return;
    const direct_method_fn direct = direct_method_of(m.content->data);
    if (!direct) return;
    property_site_of(member) =
        property_site{member, &typeid(*h), &ext, m.content->data, direct, kind_of_property(typeid(*h), id.name)};
}

// A node's read that the site's entry did not answer: the entry made as the
// general read would make it, without reading anything but the extension
// table (a name it does not hold is left alone: the general read's error).
[[gnu::noinline, gnu::cold]] const property_site* learn_property(const any& o, const token_base* member) {
    if (!o.content || member->type() != token_types::id || member_layouts_off()) return nullptr;
    const member_rule rule = member_rule_of(o);
    if (rule != member_rule::extension && rule != member_rule::hash_map) return nullptr;
    const std::shared_ptr<name_space>& ext = o.content->data->get_ext();
    if (!ext) return nullptr;
    var_id& id = const_cast<token_id*>(static_cast<const token_id*>(member))->id;
    domain_type& scope = *ext->scope;
    if (id.scope != scope.identity()) {
        if (!scope.contains_hashed(id)) return nullptr;
        scope.get_var(id);  // caches the slot, as the general read does
    }
    remember_property(o, const_cast<token_base*>(member));
    return property_entry(o, member);
}

// The operator's own steps, then the site remembers a property it read.
[[gnu::noinline, gnu::cold]] any read_member_general(runtime_type& rt, const runtime_type::node* n) {
    const runtime_type::node* r = n->right;
    token_base* m = r ? r->data : nullptr;
    any lv = rt.parse_expr(n->left);
    if (static_cast<token_signal*>(n->data)->signal == signal_types::arrow) {
        any v = rt.parse_arrow(lv, m);
        if (lv.is<pointer>()) remember_property(lv.unsafe_val<pointer>().target, m);
        return v;
    }
    any v = rt.parse_dot(lv, m);
    remember_property(lv, m);
    return v;
}

// A list's, map's or set's size by its direct routine, which reads the
// container alone: out of line, so that the reads in place need no frame.
[[gnu::noinline]] int direct_size(const property_site& e, const any& o, numeric& n) {
    any self = o;
    const any v = e.direct(&self, 1);
    if (!v.is<numeric>()) return 0;
    n = v.unsafe_cval<numeric>();
    return 1;
}

}  // namespace

void leaf::property_memo_slot::keep(const property_memo& m) const noexcept {
    if (p.load(std::memory_order_relaxed)) return;
    auto* fresh = new (std::nothrow) property_memo(m);
    if (!fresh) return;
    const property_memo* seen = nullptr;
    if (!p.compare_exchange_strong(seen, fresh, std::memory_order_acq_rel)) delete fresh;
}

int leaf::property_in_place(const any& o, const token_base* member, numeric& n, const any*& rec,
                            const property_memo_slot* memo) {
    const property_site* e = property_entry(o, member);
    if (!e) [[unlikely]] {
        if (!(e = learn_property(o, member))) return 0;
    }
    if (memo && e->kind != property_kind::none && e->kind != property_kind::direct_size)
        memo->keep(property_memo{e->receiver, e->ext, e->property, e->kind});
    switch (e->kind) {
        case property_kind::array_size:
            n = numeric(static_cast<std::int64_t>(o.unsafe_cval<array_type>().size()));
            return 1;
        case property_kind::text_size:
            n = numeric(static_cast<std::int64_t>(o.unsafe_cval<std::string>().size()));
            return 1;
        // An empty array is the general read's error.
        case property_kind::array_back: {
            const array_type& a = o.unsafe_cval<array_type>();
            if (a.empty()) return 0;
            rec = &a.back();
            return 2;
        }
        case property_kind::array_front: {
            const array_type& a = o.unsafe_cval<array_type>();
            if (a.empty()) return 0;
            rec = &a.front();
            return 2;
        }
        case property_kind::direct_size: return direct_size(*e, o, n);
        case property_kind::none: break;
    }
    return 0;
}

any leaf::on_member_read(runtime_type& rt, const runtime_type::node* n) {
    // What the operator's handler checks before its operands.
    qx_impl::check_stack();
    const signal_types s = static_cast<token_signal*>(n->data)->signal;
    const runtime_type::node* r = n->right;
    const token_base* m = r ? r->data : nullptr;
    if ((s == signal_types::dot || s == signal_types::arrow) && m && m->type() == token_types::id &&
        !member_layouts_off()) [[likely]] {
        const any* o = leaf::value(rt, n->left);
        if (o) o = member_object(*o, s == signal_types::arrow);
        if (o) {
            if (const any* v = instance_member(*o, static_cast<const token_id*>(m)->id)) [[likely]]
                return *v;
            // A property of a library value (a.size): its direct routine, as
            // the general read runs it, on a handle of its own.
            if (const direct_method_fn direct = remembered_property(*o, m)) {
                any self = *o;
                return direct(&self, 1);
            }
        }
    }
    return read_member_general(rt, n);
}

namespace {

// Argument vectors are kept for the next call (per thread: tasks evaluate on
// workers), so a call costs no allocation for its argument list.
struct args_lease {
    // Destroyed by hand: a vector handed on to the spares is left empty by the
    // move, so the common end of a call destroys nothing, whatever the inliner
    // makes of the vector's destructor.
    union {
        args_type v;
    };

    // Kept vectors live in the first n items; the items above stay, empty, so
    // that taking a vector is a move out of it and giving it back a swap with
    // the empty one there: no destructor call, no destruction loop.
    struct spare_list {
        std::vector<args_type> items;
        std::size_t n = 0;
    };

    static spare_list& spares() {
        thread_local spare_list list;
        return list;
    }

    [[gnu::always_inline]] args_lease() {
        spare_list& list = spares();
        if (list.n)
            new (&v) args_type(std::move(list.items[--list.n]));
        else
            new (&v) args_type();
    }

    [[gnu::always_inline]] ~args_lease() {
        v.clear();  // may run finalizers, which may call functions themselves
        spare_list& list = spares();
        if (list.n < 64 && v.capacity() <= 64) {
            if (list.n < list.items.size() || make_room(list)) {
                list.items[list.n++].swap(v);
                return;
            }
        }
        v.~args_type();
    }

    [[gnu::noinline]] static bool make_room(spare_list& list) noexcept {
        try {
            list.items.emplace_back();
            return true;
        } catch (...) {
            return false;
        }
    }
};

// Out of line: member calls, which inline member_of, never take this way. A
// built-in property runs its direct routine, found by its holder (no site
// table: a program that only reads properties makes none); any other callable
// gets a kept argument vector, as a call's is.
[[gnu::noinline]] any read_property(const any& m, const any& object) {
    if (const direct_method_fn direct = direct_method_of(m.content->data); direct && !member_layouts_off()) {
        any self = object;
        return direct(&self, 1);
    }
    args_lease lease;
    lease.v.push_back(object);
    return m.unsafe_val<callable>().func(lease.v);
}

}  // namespace

// Inlined into each call routine: a call of its own costs fib about 2 %.
[[gnu::always_inline]] inline void runtime_type::eval_arguments(token_base* arguments, const any* object,
                                                                args_type& args) {
    const expr_list* trees = nullptr;
    if (arguments && arguments->type() == token_types::arglist)
        trees = &static_cast<token_arglist*>(arguments)->trees;
    args.reserve((trees ? trees->size() : 0) + (object ? 1 : 0));
    if (object) args.push_back(*object);
    if (!trees) return;
    for (const expr_tree& t : *trees) {
        if (!t.root) throw qv::error("E000E");
        token_base* tok = t.root->data;
        if (tok && tok->type() == token_types::expand)
            append_expanded(static_cast<token_expand*>(tok)->tree.root, args, false);
        else
            args.push_back(qx::lvalue(parse_expr(t.root)));
    }
}

domain_type& runtime_type::scope_of_tag(const any& tag) {
    switch (tag.unsafe_val<constant_values>()) {
        case constant_values::local: return scopes.innermost();
        case constant_values::global: return scopes.global();
    }
    throw runtime_error("Unknown scope tag.");
}

// The one body behind parse_dot (a value: member functions come bound to their
// object, properties are read at once) and parse_dot_lhs (a slot to write, which
// no callable is).
// Inlined into its three callers: a call through a member pays no call of its own.
template <bool Lhs>
[[gnu::always_inline]] inline std::conditional_t<Lhs, any&, any> runtime_type::member_of(const any& a, token_base* member, const any** method) {
    var_id& id = member_id(member);
    const member_rule rule = member_rule_of(a);
    switch (rule) {
        case member_rule::scope_tag: return scope_of_tag(a).get_var(id);
        case member_rule::name_space:
            if (a.content->protect_level > 1) throw qv::error("E000K");
            return a.unsafe_val<std::shared_ptr<name_space>>()->scope->get_var(id);
        case member_rule::type_value: return a.unsafe_val<type_t>().get_var(id);
        case member_rule::structure: {
            if (a.content->protect_level > 1) throw qv::error("E000K");
            any& m = a.unsafe_val<structure>().get_var(id);
            if (!m.is<callable>() || m.unsafe_val<callable>().kind != callable::member_function) return m;
            if constexpr (Lhs) {
                throw runtime_error("Can not visit member function as lvalue.");
            } else {
                if (method) {
                    *method = &m;
                    return any();
                }
                return any::make_protect<object_method>(a, m, false);
            }
        }
        case member_rule::hash_map:
        case member_rule::extension: break;
    }

    // Anything else reaches the members of its type's extension. On a hash map a
    // name that names no usable member there reads the entry of that key instead;
    // the lookup decides that, so no error of the member itself is ever mistaken
    // for a missing one.
    const bool map = rule == member_rule::hash_map;
    const std::shared_ptr<name_space>* ext = a.has_value() ? &a.content->data->get_ext() : nullptr;
    any* m = nullptr;
    if (ext && *ext) {
        domain_type& scope = *(*ext)->scope;
        // An identifier cached on this table found the name here, and names are
        // never unbound: only a map member read through a fresh one is searched.
        if (!map || id.scope == scope.identity() || scope.contains_hashed(id)) m = &scope.get_var(id);
    }
    if (m) {
        if (!m->is<callable>()) return *m;
        const callable& c = m->unsafe_val<callable>();
        if constexpr (!Lhs) {
            if (c.kind != callable::regular_only) {
                if (c.kind == callable::property) return read_property(*m, a);
                if (method) {
                    *method = m;
                    return any();
                }
                return any::make_protect<object_method>(a, *m, c.kind == callable::foldable);
            }
        }
        if (!map)
            throw runtime_error(Lhs ? "Can not visit member function as lvalue."
                                    : "Cannot call regular function as member function.");
    } else if (!map) {
        throw runtime_error("Type doesn't have extension field.");
    }
    // Only a slot to write needs the map to be one that may change.
    const hash_map_type& entries = Lhs ? a.val<hash_map_type>() : a.unsafe_val<hash_map_type>();
    auto it = entries.find(any::make<std::string>(id.name));
    if (it == entries.end()) missing_key(id.name);
    return const_cast<any&>(it->second);
}

any runtime_type::parse_dot(const any& a, token_base* member) { return member_of<false>(a, member, nullptr); }

any& runtime_type::parse_dot_lhs(const any& a, token_base* member) { return member_of<true>(a, member, nullptr); }

namespace {

// What a member call site met last: a receiver holder of exactly this type
// finds the member in its type's extension table, in the slot the member's
// identifier caches, holding this callable; or, at a structure's site (ext is
// no_table), the instance's member function in the slot the identifier caches
// for the instance's layout. Checked in full on every call, so an entry is
// never trusted beyond what the general lookup would find; one table per
// thread, indexed by the member's token.
struct member_site {
    const token_base* site = nullptr;
    const std::type_info* receiver = nullptr;
    const std::shared_ptr<name_space>* ext = nullptr;
    union {
        const any::baseHolder* method = nullptr;
        // A structure's site: the call's arguments, which fit a held call.
        const token_base* arguments;
    };
    direct_method_fn direct = nullptr;
};

constexpr std::size_t member_site_count = 256;

// The table lives on the heap: a module's copy of the core is loaded into a
// static thread-local block with room for a pointer, not for a table.
thread_local member_site* member_sites = nullptr;

[[gnu::noinline, gnu::cold]] member_site* make_member_sites() {
    struct owner {
        std::unique_ptr<member_site[]> table{new member_site[member_site_count]};
    };
    thread_local owner kept;
    member_sites = kept.table.get();
    return member_sites;
}

[[gnu::always_inline]] inline member_site& member_site_of(const token_base* member) {
    member_site* sites = member_sites;
    if (!sites) [[unlikely]]
        sites = make_member_sites();
    const auto p = reinterpret_cast<std::uintptr_t>(member);
    return sites[((p >> 4) ^ (p >> 12)) & (member_site_count - 1)];
}

// The table a structure's site names: none (its member is found by the
// instance's layout, and only a structure site points here).
const std::shared_ptr<name_space> no_table;

// A site that called a structure's member function with its arguments held:
// later calls there look the member up by the instance's layout first.
[[gnu::noinline]] void remember_structure_site(const any& a, token_base* member, const token_base* arguments) {
    if (member->type() != token_types::id) return;
    const any::baseHolder* h = a.content->data;
    if (&typeid(*h) != &typeid(any::holder<structure>)) return;
    member_site& e = member_site_of(member);
    e = member_site{member, &typeid(*h), &no_table, {}, nullptr};
    e.arguments = arguments;
}

// The arguments of a direct call evaluated in place, then the call. Out of
// line: the general call below stays as the compiler made it before.
[[gnu::noinline]] any call_direct(runtime_type& rt, direct_method_fn fn, const any& a, const expr_list* trees) {
    direct_args args;
    args.push(a);
    eval_direct_arguments(rt, trees, args);
    return fn(args.v, args.n);
}

}  // namespace

// The site's cache first: a call it answers is handed on at once, before this
// function makes a frame of its own (the rest is member_call_uncached).
any runtime_type::parse_member_call(const any& a, token_base* member, token_base* arguments) {
    // The site's cached method: the receiver's exact holder type, its type's
    // extension table, the identifier's slot there and the callable in it,
    // each checked.
    const any* m = nullptr;
    if (a.content && member) {
        const member_site& e = member_site_of(member);
        const any::baseHolder* h = a.content->data;
        if (e.site == member && e.receiver == &typeid(*h) && !member_layouts_off()) [[likely]] {
            var_id& id = static_cast<token_id*>(member)->id;
            if (const name_space* ns = e.ext->get(); ns && id.scope == ns->scope->identity()) [[likely]] {
                const any& f = ns->scope->get_var(id);
                if (f.content && f.content->data == e.method) [[likely]] {
                    const expr_list* trees;
                    if (e.direct && direct_arguments_fit(arguments, trees)) return call_direct(*this, e.direct, a, trees);
                    m = &f;
                }
            } else if (e.ext == &no_table) {
                // A structure's site: the member function the instance's layout
                // gives, checked as the general lookup checks it.
                if (const any* f = layout_member_function(a, id); f && e.arguments == arguments) [[likely]]
                    return seams.script_member_call(*this, a, *f, member_argument_trees(arguments));
            }
        }
    }
    return member_call_uncached(a, member, arguments, m);
}

// A member call the site's cache did not answer; m: the cached method found
// for it, or null.
[[gnu::noinline]] any runtime_type::member_call_uncached(const any& a, token_base* member, token_base* arguments, const any* m) {
    if (!m) {
        // What parse_dot gives, except that a member function is not wrapped
        // into a bound method value only to be unwrapped by the call.
        any value = member_of<false>(a, member, &m);
        if (!m) return parse_fcall(value, arguments);
        // A structure's member functions (their own kind, one callable per
        // instance) stay uncached: found by the instance's layout, they are
        // called with their arguments held in place.
        if (m->unsafe_val<callable>().kind != callable::member_function) {
            remember_method(a, member, *m);
        } else if (seams.script_member_call && !member_layouts_off()) {
            const expr_list* trees;
            if (member_arguments_fit(arguments, trees) != no_member_fit) {
                remember_structure_site(a, member, arguments);
                return seams.script_member_call(*this, a, *m, trees);
            }
        }
    }
    // The arguments may run script code that rebinds the member: the call keeps
    // the record it found, as the bound method would.
    const any method = *m;
    args_lease lease;
    eval_arguments(arguments, &a, lease.v);
    method.const_val<callable>();
    return run_callable(method, lease.v);
}

// Caches a method the general lookup found in the receiver type's extension
// table.
[[gnu::noinline]] void runtime_type::remember_method(const any& a, token_base* member, const any& m) {
    if (!a.content || member->type() != token_types::id || member_layouts_off()) return;
    const member_rule rule = member_rule_of(a);
    if (rule != member_rule::extension && rule != member_rule::hash_map) return;
    const callable::types kind = m.unsafe_val<callable>().kind;
    if (kind != callable::plain && kind != callable::foldable) return;
    const any::baseHolder* h = a.content->data;
    const std::shared_ptr<name_space>& ext = h->get_ext();
    if (!ext) return;
    var_id& id = static_cast<token_id*>(member)->id;
    if (id.scope != ext->scope->identity() || &ext->scope->get_var(id) != &m) return;
    member_site_of(member) = member_site{member, &typeid(*h), &ext, {m.content->data}, direct_method_of(m.content->data)};
}

any runtime_type::parse_arrow(const any& p, token_base* member) {
    if (!p.is<pointer>()) unsupported("Arraw");
    return parse_dot(p.unsafe_val<pointer>().target, member);
}

any runtime_type::parse_access(const any& a, const any& i) {
    if (a.is<array_type>()) return array_slot(a, i, false);
    if (a.is<hash_map_type>()) return map_slot(a, i);
    if (a.is<std::string>()) {
        const std::string& s = a.unsafe_val<std::string>();
        return any::make_constant<char>(s[element_position(i, s.size(), false)]);
    }
    throw runtime_error("Access non-array or string object.");
}

any& runtime_type::parse_access_lhs(const any& a, const any& i) {
    if (a.is<array_type>()) {
        if (!i.is<numeric>()) throw runtime_error("Index must be a numeric.");
        return array_slot(a, i, true);
    }
    if (a.is<hash_map_type>()) {
        a.val<hash_map_type>();  // a constant map refuses even an existing key
        return map_slot(a, i);
    }
    if (a.is<std::string>()) throw runtime_error("Access string object as lvalue.");
    throw runtime_error("Access non-array or string object.");
}

void runtime_type::append_expanded(const node* root, args_type& out, bool copy_elements) {
    any v = parse_expr(root);
    if (!copy_elements) {
        for (const any& e : v.const_val<array_type>()) out.push_back(qx::lvalue(e));
        return;
    }
    // Copying an element may run script code (snapshot.h).
    for (const any& e : qx_impl::snapshot(v.const_val<array_type>())) out.push_back(qx::copy(e));
}

any runtime_type::parse_fcall(const any& callee, token_base* arguments) {
    args_lease lease;
    // Plain callables first: a failing type test costs more than a passing one.
    if (callee.is<callable>()) {
        eval_arguments(arguments, nullptr, lease.v);
        // An argument may have assigned another value to the callee's record.
        if (!callee.is<callable>()) unsupported("Fcall");
        return run_callable(callee, lease.v);
    }
    if (!callee.is<object_method>()) unsupported("Fcall");
    const object_method& bound = callee.unsafe_val<object_method>();
    // Held for the whole call, whatever the arguments do to the bound method.
    const any object = bound.object;
    const any method = bound.method;
    eval_arguments(arguments, &object, lease.v);
    method.const_val<callable>();
    return run_callable(method, lease.v);
}

any runtime_type::parse_typeid(const any& a) {
    if (a.is<type_t>()) return any::make<type_id>(a.unsafe_val<type_t>().id);
    if (a.is<structure>()) return any::make<type_id>(a.unsafe_val<structure>().id);
    return any::make<type_id>(a.type(), 0);
}

any runtime_type::parse_new(const any& t) {
    if (!t.is<type_t>()) unsupported("New");
    return t.unsafe_val<type_t>().constructor();
}

any runtime_type::parse_gcnew(const any& t) {
    if (!t.is<type_t>()) unsupported("GcNew");
    any made = t.unsafe_val<type_t>().constructor();
    // A pointer's holder let go earlier, kept for this: what a new one would be.
    if (any::holder<pointer>* h = take_parked_pointer()) [[likely]] {
        h->held.target = std::move(made);
        return any(any::new_record(h, 0));
    }
    return any::make<pointer>(pointer{std::move(made)});
}

any runtime_type::parse_addr(const any& a) { return any::make<pointer>(pointer{a}); }

any runtime_type::parse_escape(const any& p) {
    if (!p.is<pointer>()) unsupported("Escape");
    const any& target = p.unsafe_val<pointer>().target;
    if (!target.has_value()) throw runtime_error("Escape from null pointer.");
    return target;
}

any runtime_type::parse_bind(token_base* targets, const any& value) {
    if (!value.is<array_type>()) throw runtime_error("Only support structured binding with array.");
    if (!targets || targets->type() != token_types::parallel) throw runtime_error("Unmatched structured binding.");
    const expr_list& trees = static_cast<token_parallel*>(targets)->trees;
    const array_type& arr = value.unsafe_val<array_type>();
    if (trees.size() != arr.size()) throw runtime_error("Unmatched structured binding.");
    for (std::size_t k = 0; k < trees.size(); ++k) {
        const node* root = trees[k].root;
        if (!root) throw qv::error("E000E");
        if (root->data && root->data->type() == token_types::parallel)
            parse_bind(root->data, arr[k]);
        else
            parse_asi(parse_expr(root), arr[k]);
    }
    return value;
}

}  // namespace qx
