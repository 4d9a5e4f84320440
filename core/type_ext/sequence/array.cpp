// Members of arrays.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quenscript/helpers.h"
#include "quenscript/snapshot.h"
#include "type_ext/hash/hash_map.h"
#include "type_ext/direct_method.h"
#include "type_ext/registry.h"
#include "type_ext/sequence/comparator.h"
#include "type_ext/sequence/sequences.h"
#include "type_ext/sequence/sort.h"

namespace qx_impl::array_qx_ext {

using qx::array_iterator;
using qx::array_type;
using sequence::container_arg;

void init_iterator();

namespace {

constexpr char array_noun[] = "array";
using ends = sequence::end_members<array_type, array_noun>;

any at(const array_type& a, const qx::numeric& index) { return a.at(static_cast<std::size_t>(index.as_integer())); }

array_iterator begin(any& a) {
    container_arg<array_type>(a);
    return array_iterator{a, 0};
}

array_iterator end(any& a) {
    const array_type& arr = container_arg<array_type>(a);
    return array_iterator{a, static_cast<std::int64_t>(arr.size())};
}

bool empty(const array_type& a) { return a.empty(); }

qx::numeric size(const array_type& a) { return qx::numeric(static_cast<std::int64_t>(a.size())); }

void clear(array_type& a) {
    // The elements go once the array is empty: a finalizer they run sees it so.
    array_type old;
    old.swap(a);
}

// The index of the iterator held by it in the array held by a: its own array,
// within the elements (or at the end when end_ok).
std::size_t position_in(const any& a, const any& it, bool end_ok) {
    const array_iterator& pos = it.unsafe_val<array_iterator>();
    const auto size = static_cast<std::int64_t>(a.unsafe_val<array_type>().size());
    if (pos.container.content != a.content || pos.index < 0 || pos.index > size - (end_ok ? 0 : 1))
        sequence::out_of_range();
    return static_cast<std::size_t>(pos.index);
}

array_iterator insert(any& a, any& it, const any& v) {
    container_arg<array_iterator>(it, 2);
    container_arg<array_type>(a);
    position_in(a, it, true);
    // The copy may run script code, which may change the array or the iterator.
    any copy = qx::copy(v);
    array_type& arr = container_arg<array_type>(a);
    container_arg<array_iterator>(it, 2);
    const std::size_t at = position_in(a, it, true);
    if (at == 0)
        arr.push_front(std::move(copy));
    else if (at == arr.size())
        arr.push_back(std::move(copy));
    else
        arr.insert(arr.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
    return array_iterator{a, static_cast<std::int64_t>(at)};
}

array_iterator erase(any& a, any& it) {
    container_arg<array_iterator>(it, 2);
    array_type& arr = container_arg<array_type>(a);
    const std::size_t at = position_in(a, it, false);
    const auto where = arr.begin() + static_cast<std::ptrdiff_t>(at);
    const any gone = std::move(*where);  // released once the array is whole again
    arr.erase(where);
    return array_iterator{a, static_cast<std::int64_t>(at)};
}

// The comparator runs script code, which may change or replace the array: the
// sort works on handles of its own and puts them, sorted, into the array that
// the record holds at the end (replacing what it holds then). When the
// comparator fails the array is left as it was.
void sort(any& a, const any& f) {
    array_type& arr = container_arg<array_type>(a);
    if (arr.size() < 2) return;
    comparator less(f);
    std::vector<any> items;
    if (!less.sort_numbers(arr, items)) {
        items = snapshot(arr);
        less.sort(items.begin(), items.end());
        // With no call made no script code ran, so the array holds what the
        // snapshot took, record for record: each place takes its sorted
        // record, and no record is released but for a count.
        if (!less.called()) {
            std::move(items.begin(), items.end(), arr.begin());
            return;
        }
    } else if (items.empty()) {
        return;  // sorted where it was
    }
    // A comparator that replaced the array by another value leaves no array to
    // put them in.
    if (!a.is<array_type>()) return;
    array_type sorted(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    sorted.swap(a.unsafe_val<array_type>());
    // What the array held before goes now that it is whole again.
}

// Copies of the distinct elements; of equal ones the first.
qx::hash_set_type to_hash_set(const array_type& a) {
    const std::vector<any> items = snapshot(a);
    qx::hash_set_type set;
    for (const any& e : items)
        if (!set.contains(e)) set.insert(qx::copy(e));
    return set;
}

qx::hash_map_type to_hash_map(const array_type& a) {
    const std::vector<any> items = snapshot(a);
    qx::hash_map_type m;
    for (const any& e : items) {
        if (!e.is<qx::pair_type>()) throw qx::lang_error("Wrong syntax for hash map.");
        const qx::pair_type p = e.unsafe_val<qx::pair_type>();
        insert_or_assign(m, p.first, p.second);
    }
    return m;
}

qx::hash_map_type enumerate(const array_type& a) {
    const std::vector<any> items = snapshot(a);
    qx::hash_map_type m;
    std::int64_t position = 0;
    for (const any& e : items) {
        if (e.is<qx::pair_type>()) {
            const qx::pair_type p = e.unsafe_val<qx::pair_type>();
            insert_or_assign(m, p.first, p.second);
        } else {
            insert_or_assign(m, any::make<qx::numeric>(position), e);
        }
        ++position;
    }
    return m;
}

qx::list_type to_list(const array_type& a) {
    qx::list_type l(a.begin(), a.end());
    for (any& e : l) qx::copy_no_return(e);
    return l;
}

std::string join(const array_type& a, const std::string& separator) {
    const std::vector<any> items = snapshot(a);
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += separator;
        out += items[i].to_string();
    }
    return out;
}

}  // namespace

void init() {
    add(array_ext, "iterator", namespace_value(array_iterator_ext));
    add_method<at>(array_ext, "at", true);
    add_method<ends::front>(array_ext, "front", qx::callable::property);
    add_method<ends::back>(array_ext, "back", qx::callable::property);
    add_method<begin>(array_ext, "begin", qx::callable::property);
    add_method<end>(array_ext, "end", qx::callable::property);
    add_method<empty>(array_ext, "empty", true);
    add_method<size>(array_ext, "size", qx::callable::property);
    add_method<clear>(array_ext, "clear", true);
    add_method<insert>(array_ext, "insert", true);
    add_method<erase>(array_ext, "erase", true);
    add_method<ends::push_front>(array_ext, "push_front", true);
    add_method<ends::pop_front>(array_ext, "pop_front", true);
    add_method<ends::push_back>(array_ext, "push_back", true);
    add_method<ends::pop_back>(array_ext, "pop_back", true);
    add_method<sort>(array_ext, "sort", true);
    add_method<to_hash_set>(array_ext, "to_hash_set", true);
    add_method<to_hash_map>(array_ext, "to_hash_map", true);
    add_method<enumerate>(array_ext, "enumerate", true);
    add_method<to_list>(array_ext, "to_list", true);
    add_method<join>(array_ext, "join", true);
    init_iterator();
}

}  // namespace qx_impl::array_qx_ext
