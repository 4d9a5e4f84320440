// Iterators of arrays and lists as script values. Each holds a handle on the
// record of its container, so the container outlives its iterators, and a
// position that every member checks before use: a script that moves an iterator
// past an end, keeps it across changes of its container, or hands it to another
// container gets the script exception "Out of range.", never a stray read.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <new>

#include "quenscript/foreign_layouts.h"
#include "quenscript/value_handle.h"

namespace qx {

// Counts every event after which a list iterator's node may no longer be a node
// of the list it was last found in: an element about to be destroyed, and nodes
// moved out of a list by the list's members. While the count stands still, an
// iterator found earlier in the same list object is still there.
inline std::atomic<std::uint64_t> list_changes{0};

// The counter this copy of the core counts on. Each module has its own copy of
// the core, but lists cross between the host and its modules: a module's entry
// points this at the host's counter (process_context::list_changes), so every
// copy counts on one. In the host it stays on list_changes.
inline std::atomic<std::uint64_t>* list_change_counter = &list_changes;

inline void note_list_change() noexcept { list_change_counter->fetch_add(1, std::memory_order_relaxed); }
inline std::uint64_t list_change_count() noexcept { return list_change_counter->load(std::memory_order_relaxed); }

// A new serial number for a list node: from a counter that starts at a random
// point per copy of the core, so numbers a module's copy hands out never meet
// the host's in practice.
std::uint64_t next_node_serial() noexcept;

// Room before each node for its serial, keeping the node's alignment.
inline constexpr std::size_t node_header = 16;

// The standard allocator, telling list_changes before each element is destroyed,
// so that code an element's release runs (a finalizer) already sees the change.
// Each node carries, just before it, the serial it was made with: a node freed
// and made again at the same address is told apart from the one an iterator saw.
template <class T>
struct list_node_allocator {
    using value_type = T;
    list_node_allocator() noexcept = default;
    template <class U>
    list_node_allocator(const list_node_allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= node_header);
        if (n > (std::size_t(-1) - node_header) / sizeof(T)) throw std::bad_alloc();
        char* p = static_cast<char*>(::operator new(n * sizeof(T) + node_header));
        *reinterpret_cast<std::uint64_t*>(p) = next_node_serial();
        return reinterpret_cast<T*>(p + node_header);
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(reinterpret_cast<char*>(p) - node_header); }
    template <class U>
    void destroy(U* p) noexcept {
        note_list_change();
        p->~U();
    }
    friend bool operator==(const list_node_allocator&, const list_node_allocator&) noexcept { return true; }
};

using list_type = std::list<qx_impl::any, list_node_allocator<qx_impl::any>>;

// The serial of the node at n, which must be a node of a list (not its end);
// 0 for every node where the node cannot be read (foreign_layouts.h), when an
// iterator tells a node by its address alone.
inline std::uint64_t node_serial(list_type::const_iterator n) noexcept {
    const void* node = foreign::list_node(n);
    if (!node) [[unlikely]]
        return 0;
    return *reinterpret_cast<const std::uint64_t*>(static_cast<const char*>(node) - node_header);
}

// The record's holder may be exchanged by an assignment to the container's
// variable, so the container is looked up through the record at every use and
// the index is checked against its size then.
struct array_iterator {
    qx_impl::any container;
    std::int64_t index = 0;
};

// The node is a key only. Elements may be erased through another iterator, and
// the record's list may be replaced (and freed) by an assignment, with no
// notice to this iterator; a freed node's address may even come back in a new
// list. So the node is dereferenced only after it was found, by address, among
// the nodes of the list that the record holds at that moment (a walk from both
// ends, as long as the distance to the nearer end), or while nothing changed
// since it was last found there: the same list object, the same list_changes.
// A node found by address counts only with the serial it had when the iterator
// came to it (serial, 0 at an end): its address may be a new node's.
struct list_iterator {
    qx_impl::any container;
    list_type::iterator node{};
    std::uint64_t serial = 0;
    mutable const list_type* found_in = nullptr;
    mutable std::uint64_t found_at = 0;
};

}  // namespace qx
