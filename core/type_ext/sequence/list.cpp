// Members of lists and list iterators.
#include <cstdint>
#include <utility>

#include "quenscript/helpers.h"
#include "type_ext/direct_method.h"
#include "type_ext/registry.h"
#include "type_ext/sequence/comparator.h"
#include "type_ext/sequence/sequences.h"

namespace qx_impl::list_qx_ext {

using qx::list_iterator;
using qx::list_type;
using sequence::container_arg;

namespace {

constexpr char list_noun[] = "list";
using ends = sequence::end_members<list_type, list_noun>;

using node_type = list_type::iterator;

// The iterator at node of l (a node, or its end), with the node's serial.
list_iterator iterator_at(any& l, const list_type& list, node_type node) {
    return list_iterator{l, node, node == list.end() ? 0 : qx::node_serial(node)};
}

// Whether node is a position of l (one of its nodes with that serial, or its
// end), found by address: it is not dereferenced before, only its serial read.
bool holds(list_type& l, node_type node, std::uint64_t serial) {
    if (node == l.end()) return serial == 0;
    if (l.empty()) return false;
    const std::size_t steps = (l.size() + 1) / 2;
    node_type forward = l.begin();
    node_type backward = std::prev(l.end());
    for (std::size_t k = 0; k < steps; ++k) {
        if (forward == node || backward == node) return qx::node_serial(node) == serial;
        if (k + 1 < steps) {
            ++forward;
            --backward;
        }
    }
    return false;
}

// The list of the iterator as it is now, with the iterator's node in it.
list_type& checked_list(const list_iterator& it) {
    if (!it.container.is<list_type>()) sequence::out_of_range();
    list_type& l = it.container.unsafe_val<list_type>();
    const std::uint64_t now = qx::list_change_count();
    if (it.found_in == &l && it.found_at == now) return l;
    if (!holds(l, it.node, it.serial)) sequence::out_of_range();
    it.found_in = &l;
    it.found_at = now;
    return l;
}

// The node of the iterator held by it, which must be a position of the list
// held by l (a node, or the end when end_ok).
node_type position_in(const any& l, const any& it, bool end_ok) {
    const list_iterator& pos = it.unsafe_val<list_iterator>();
    if (pos.container.content != l.content) sequence::out_of_range();
    list_type& list = checked_list(pos);
    if (!end_ok && pos.node == list.end()) sequence::out_of_range();
    return pos.node;
}

list_iterator begin(any& l) {
    list_type& list = container_arg<list_type>(l);
    return iterator_at(l, list, list.begin());
}

list_iterator end(any& l) { return list_iterator{l, container_arg<list_type>(l).end()}; }

bool empty(const list_type& l) { return l.empty(); }

qx::numeric size(const list_type& l) { return qx::numeric(static_cast<std::int64_t>(l.size())); }

void clear(list_type& l) {
    // The elements go once the list is empty: a finalizer they run sees it so.
    qx::note_list_change();
    list_type old;
    old.swap(l);
}

list_iterator insert(any& l, any& it, const any& v) {
    container_arg<list_iterator>(it, 2);
    container_arg<list_type>(l);
    position_in(l, it, true);
    // The copy may run script code, which may change the list or the iterator.
    any copy = qx::copy(v);
    list_type& list = container_arg<list_type>(l);
    container_arg<list_iterator>(it, 2);
    const node_type at = position_in(l, it, true);
    return iterator_at(l, list, list.insert(at, std::move(copy)));
}

list_iterator erase(any& l, any& it) {
    container_arg<list_iterator>(it, 2);
    list_type& list = container_arg<list_type>(l);
    const node_type at = position_in(l, it, false);
    const node_type following = std::next(at);
    list_type gone;  // released once the list is whole again
    qx::note_list_change();
    gone.splice(gone.end(), list, at);
    return iterator_at(l, list, following);
}

// remove, unique and sort compare elements, which may run script code that
// changes or replaces the list: they take its nodes into a list of their own
// first and give them back (to whatever list the record holds then) at the end,
// also when a comparison fails. Nodes move, so iterators keep their elements.
class taken_nodes {
public:
    explicit taken_nodes(any& record) : record_(record) {
        list_type& list = container_arg<list_type>(record);
        qx::note_list_change();
        nodes.splice(nodes.end(), list);
    }
    taken_nodes(const taken_nodes&) = delete;
    taken_nodes& operator=(const taken_nodes&) = delete;
    ~taken_nodes() {
        if (!record_.is<list_type>()) return;
        list_type& list = record_.unsafe_val<list_type>();
        list.splice(list.begin(), nodes);
    }
    list_type nodes;
    list_type dropped;  // destroyed after the nodes went back

private:
    any record_;
};

void remove(any& l, const any& v) {
    taken_nodes taken(l);
    for (node_type i = taken.nodes.begin(); i != taken.nodes.end();) {
        const node_type next = std::next(i);
        if (*i == v) taken.dropped.splice(taken.dropped.end(), taken.nodes, i);
        i = next;
    }
}

void unique(any& l) {
    taken_nodes taken(l);
    if (taken.nodes.empty()) return;
    node_type kept = taken.nodes.begin();
    for (node_type i = std::next(kept); i != taken.nodes.end();) {
        const node_type next = std::next(i);
        if (*kept == *i)
            taken.dropped.splice(taken.dropped.end(), taken.nodes, i);
        else
            kept = i;
        i = next;
    }
}

void reverse(list_type& l) { l.reverse(); }

// The standard library's stable merge sort; when a comparison fails it puts
// every node back, and so does taken_nodes.
void sort(any& l, const any& f) {
    if (container_arg<list_type>(l).size() < 2) return;
    taken_nodes taken(l);
    comparator less(f);
    taken.nodes.sort([&less](const any& x, const any& y) { return less(x, y); });
}

list_iterator next(list_iterator& it) {
    const list_type& l = checked_list(it);
    if (it.node == l.end()) sequence::out_of_range();
    list_iterator before = it;
    ++it.node;
    it.serial = it.node == l.end() ? 0 : qx::node_serial(it.node);
    return before;
}

list_iterator prev(list_iterator& it) {
    list_type& l = checked_list(it);
    if (it.node == l.begin()) sequence::out_of_range();
    list_iterator before = it;
    --it.node;
    it.serial = qx::node_serial(it.node);
    return before;
}

any data(list_iterator& it) {
    const list_type& l = checked_list(it);
    if (it.node == l.end()) sequence::out_of_range();
    return *it.node;
}

}  // namespace

void init() {
    add(list_ext, "iterator", namespace_value(list_iterator_ext));
    add_method<ends::front>(list_ext, "front", qx::callable::property);
    add_method<ends::back>(list_ext, "back", qx::callable::property);
    add_method<begin>(list_ext, "begin", qx::callable::property);
    add_method<end>(list_ext, "end", qx::callable::property);
    add_method<empty>(list_ext, "empty", true);
    add_method<size>(list_ext, "size", qx::callable::property);
    add_method<clear>(list_ext, "clear", true);
    add_method<insert>(list_ext, "insert", true);
    add_method<erase>(list_ext, "erase", true);
    add_method<ends::push_front>(list_ext, "push_front", true);
    add_method<ends::pop_front>(list_ext, "pop_front", true);
    add_method<ends::push_back>(list_ext, "push_back", true);
    add_method<ends::pop_back>(list_ext, "pop_back", true);
    add_method<remove>(list_ext, "remove", true);
    add_method<reverse>(list_ext, "reverse", true);
    add_method<unique>(list_ext, "unique", true);
    add_method<sort>(list_ext, "sort", true);

    add_method<next>(list_iterator_ext, "next", true);
    add_method<prev>(list_iterator_ext, "prev", true);
    add_method<data>(list_iterator_ext, "data", qx::callable::property);
}

}  // namespace qx_impl::list_qx_ext
