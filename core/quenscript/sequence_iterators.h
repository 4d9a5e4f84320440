// Iterators of arrays and lists as script values. Each holds a handle on the
// record of its container, so the container outlives its iterators, and a
// position that every member checks before use: a script that moves an iterator
// past an end, keeps it across changes of its container, or hands it to another
// container gets the script exception "Out of range.", never a stray read.
#pragma once
#include <cstdint>
#include <deque>
#include <list>

#include "quenscript/value_handle.h"

namespace qx {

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
// ends, as long as the distance to the nearer end).
struct list_iterator {
    qx_impl::any container;
    std::list<qx_impl::any>::iterator node{};
};

}  // namespace qx
