#include "statement/control/foreach.h"

#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "quenscript/range_walk.h"
#include "statement/compiled/element.h"
#include "statement/compiled/pass.h"
#include "statement/control/runner.h"

namespace qx {

namespace {

// The passes of one loop: next(item) yields the value of the coming pass, or false
// at the end. Each pass binds the item to the loop variable in the loop scope.
template <class Next>
void foreach_passes(runtime_type& inst, const std::string& name, const compiled::body& body, Next&& next) {
    qx_impl::enter_loop(inst);
    qx_impl::scope_guard scope(inst.scopes);
    var_id id(name);
    any item;
    while (next(item)) {
        current_process->poll_event();
        inst.scopes.add_var_no_return(id, item);
        item.recycle();
        if (!compiled::run_pass_inline(body, inst)) return;
        qx_impl::end_pass(inst.scopes);
    }
}

// Arrays and strings are walked by index, reading the size again before every
// pass: the body may grow, shrink or even replace the container it walks.
// reach: an array's element (compiled::with_element_reach).
template <class Container, class Make, class Reach = std::nullptr_t>
void foreach_indexed(runtime_type& inst, const std::string& name, const compiled::body& body, const any& value,
                     Make make, Reach reach = nullptr) {
    std::size_t i = 0;
    foreach_passes(inst, name, body, [&](any& out) {
        if (!value.is<Container>()) return false;
        const Container& c = value.unsafe_val<Container>();
        if constexpr (std::is_same_v<Container, array_type>) {
            // The element reached from the deque's blocks, without its size.
            const any* e = reach(c, i);
            if (!e) return false;
            ++i;
            out = make(*e);
            return true;
        } else {
            if (i >= c.size()) return false;
            out = make(c[i++]);
            return true;
        }
    });
}

// Lists and hash containers are walked over a snapshot of their elements, so a
// body that inserts or removes elements never leaves the loop on freed storage;
// the elements themselves are shared, so changes made through them are seen.
template <class Item, class Make>
void foreach_snapshot(runtime_type& inst, const std::string& name, const compiled::body& body,
                      std::vector<Item> items, Make make) {
    std::size_t i = 0;
    foreach_passes(inst, name, body, [&](any& out) {
        if (i >= items.size()) return false;
        out = make(items[i]);
        // The loop holds no element longer than its pass.
        items[i++] = Item();
        return true;
    });
}

template <class T>
any share(const T& element) {
    return element;
}

// A stored map key or set element places its entry: handed out by a walk, it
// must refuse every write, or a change through the loop strands the entry.
// Protected refuses "=" and "+="; a number or text, which ++ or a member such as
// append changes in place even then, is made constant. A key hashed by its
// identity (a namespace, a stream) stays usable through its members.
void seal_stored(const any& key) noexcept {
    // A constant key (sealed by an earlier walk, mostly) needs no type test.
    if (!key.content || key.content->protect_level > 1) return;
    const std::int16_t level = key.is<std::string>() || key.is<numeric>() ? 2 : 1;
    if (key.content->protect_level < level) key.content->protect_level = level;
}

}  // namespace

// Runs every pass over one kind of container.
template <class Container, class Element>
void foreach_helper(runtime_type& inst, const std::string& name, const any& value, const compiled::body& body);

template <>
void foreach_helper<std::string, char>(runtime_type& inst, const std::string& name, const any& value,
                                       const compiled::body& body) {
    if (value.unsafe_val<std::string>().empty()) return;
    foreach_indexed<std::string>(inst, name, body, value, [](char c) { return any::make<char>(c); });
}

template <>
void foreach_helper<array_type, any>(runtime_type& inst, const std::string& name, const any& value,
                                     const compiled::body& body) {
    if (value.unsafe_val<array_type>().empty()) return;
    // A lambda, not share<any>: a function pointer would be called on every pass.
    compiled::with_element_reach([&](auto reach) {
        foreach_indexed<array_type>(inst, name, body, value, [](const any& e) { return e; }, reach);
    });
}

template <>
void foreach_helper<list_type, any>(runtime_type& inst, const std::string& name, const any& value,
                                    const compiled::body& body) {
    const list_type& list = value.unsafe_val<list_type>();
    if (list.empty()) return;
    foreach_snapshot(inst, name, body, std::vector<any>(list.begin(), list.end()), share<any>);
}

template <>
void foreach_helper<hash_set_type, any>(runtime_type& inst, const std::string& name, const any& value,
                                        const compiled::body& body) {
    const hash_set_type& set = value.unsafe_val<hash_set_type>();
    if (set.empty()) return;
    foreach_snapshot(inst, name, body, std::vector<any>(set.begin(), set.end()), [](const any& e) {
        seal_stored(e);
        return e;
    });
}

template <>
void foreach_helper<hash_map_type, pair_type>(runtime_type& inst, const std::string& name, const any& value,
                                              const compiled::body& body) {
    const hash_map_type& map = value.unsafe_val<hash_map_type>();
    if (map.empty()) return;
    std::vector<pair_type> entries(map.begin(), map.end());
    foreach_snapshot(inst, name, body, std::move(entries),
                     [](const pair_type& e) {
                         seal_stored(e.first);
                         return any::make<pair_type>(e.first, e.second);
                     });
}

template <>
void foreach_helper<range_type, numeric>(runtime_type& inst, const std::string& name, const any& value,
                                         const compiled::body& body) {
    const range_type r = value.unsafe_val<range_type>();
    if (numeric_equal(r.start, r.stop)) return;
    qx_impl::range_walk walk(r);
    foreach_passes(inst, name, body, [&](any& out) {
        numeric n;
        if (!walk.next(n)) return false;
        out = any::make<numeric>(n);
        return true;
    });
}

void statement_foreach::run_impl() {
    debugger_step();
    runtime_type& inst = runtime_of(context);
    // Held until the loop ends, so the container cannot be freed under it.
    const any value = inst.parse_expr(container.root);
    const compiled::body& passes = pass.get(body, context.get());
    if (value.is<std::string>())
        foreach_helper<std::string, char>(inst, name, value, passes);
    else if (value.is<list_type>())
        foreach_helper<list_type, any>(inst, name, value, passes);
    else if (value.is<array_type>())
        foreach_helper<array_type, any>(inst, name, value, passes);
    else if (value.is<hash_set_type>())
        foreach_helper<hash_set_type, any>(inst, name, value, passes);
    else if (value.is<hash_map_type>())
        foreach_helper<hash_map_type, pair_type>(inst, name, value, passes);
    else if (value.is<range_type>())
        foreach_helper<range_type, numeric>(inst, name, value, passes);
    else
        throw runtime_error("Unsupported type(foreach)");
}

void statement_foreach::dump(std::ostream& os) const {
    os << "< BeginForEach >\n< IteratorID = \"" << name << "\", TargetValue = ";
    qx_impl::dump_tree(container, os);
    os << " >\n< Body >\n";
    qx_impl::dump_body(body, os);
    os << "< EndForEach >\n";
}

// Each pass binds the item first, in the scope the body runs in.
void statement_foreach::bindings(binding_walk& walk) const {
    walk.reads(container);
    walk.open_scope();
    walk.binds(name);
    walk.runs(body);
    walk.close_scope();
}

}  // namespace qx
