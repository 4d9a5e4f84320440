// Values that hold each other in a cycle (through ":=", swap, or a struct member
// bound to its own instance) keep their reference counts above zero for ever.
// collect_cycles finds the payloads that only such cycles still reach and frees
// them. The garbage collection points of the core call it (the end of a run at
// the latest), so a long session does not grow.
//
// Every payload that holds values is listed (tracked_holder, any.h). A record is
// reached from outside when its count exceeds the references that listed
// payloads hold on it; everything reachable from such records, or from a payload
// that no listed payload refers to, is alive. The rest is a cycle: finalizers run
// first, while every value is whole, and then the payloads let go of their values.
#pragma once
#include <cstddef>

#include "quenscript/any.h"

namespace qx {
struct pointer;
}

namespace qx_impl {

class value_visitor {
public:
    // Undoes what reach() may have reached; called only for garbage.
    using shared_clear = void (*)(const void* object) noexcept;
    using shared_reach = void (*)(const void* object, value_visitor& v);

    // A handle that the payload holds.
    virtual void value(const any& v) = 0;
    // A share of an object that holds handles itself and is shared by other owners
    // (a scope): its address, its number of shares, how to reach its handles and
    // how to release them. Each object is reached once, however many payloads share it.
    virtual void shared(const void* object, long shares, shared_reach reach, shared_clear clear) = 0;

protected:
    ~value_visitor() = default;
};

// Frees the payloads that only cycles reach; answers how many were found. Does
// nothing while worker threads run (the list is then in use by them too).
std::size_t collect_cycles();

// Payloads their owner keeps for reuse instead of freeing them (instances of
// script structs) stay listed meanwhile: release lets every such one go, as
// freeing it would have (no script code runs). Each collection and count calls
// it first, and so sees what it would see had they been freed. Set once per thread.
void set_kept_release(void (*release)() noexcept) noexcept;

// The same for pointers: set (per thread, where the pools serve) by the owner
// that keeps them, the release of a pointer's holder asks it first; true when it
// kept the holder (which it then frees itself, through set_kept_release).
using pointer_keeper = bool (*)(qx::pointer& p) noexcept;
extern thread_local constinit pointer_keeper keep_released_pointer;

// How many payloads that hold values exist (for tests).
std::size_t tracked_count() noexcept;
// How many payloads every collection so far has looked at, in all (for tests:
// the work a release does).
std::size_t visited_count() noexcept;

}  // namespace qx_impl
