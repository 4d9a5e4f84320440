// The frames of the script calls in progress, oldest first: one record per call
// holds what the call hands back and what it restores when it ends. A fiber
// swaps in a stack of its own while it runs.
#pragma once
#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "quenscript/value_handle.h"

namespace qx {

struct call_record {
    // The return slot: filled by a return that is not the body's last statement
    // (a last return hands its value back directly).
    qx_impl::any result;
    // The declaration text of the function called, for the debugger's backtrace;
    // the function outlives its call.
    const std::string* name = nullptr;
    // The depth of the scope stack when the call began, its own scope not yet pushed.
    std::size_t scope_depth = 0;
    // The caller's loop-control flags (return, break, continue), restored at the end.
    bool saved_return = false;
    bool saved_break = false;
    bool saved_continue = false;
};

// Storage above the top holds no records: a large reserve (the stack-size
// option) touches no memory until calls go that deep.
class frame_stack {
public:
    frame_stack() = default;
    frame_stack(const frame_stack&) = delete;
    frame_stack& operator=(const frame_stack&) = delete;
    ~frame_stack() { release(); }

    std::size_t size() const noexcept { return static_cast<std::size_t>(top - first); }
    bool empty() const noexcept { return top == first; }
    std::size_t capacity() const noexcept { return static_cast<std::size_t>(limit - first); }

    call_record& operator[](std::size_t i) noexcept { return first[i]; }
    const call_record& operator[](std::size_t i) const noexcept { return first[i]; }
    call_record& back() noexcept { return top[-1]; }
    call_record* begin() noexcept { return first; }
    call_record* end() noexcept { return top; }
    const call_record* begin() const noexcept { return first; }
    const call_record* end() const noexcept { return top; }

    // A new record on top, its result empty.
    [[gnu::always_inline]] call_record& push(const std::string* name, std::size_t scope_depth) {
        if (top == limit) [[unlikely]]
            grow(capacity() * 2 + 16);
        return *::new (top++) call_record{qx_impl::any(), name, scope_depth};
    }
    // The record goes off the stack before its result is released: a finalizer
    // that runs then may push and pop records of its own. Inline also where a
    // frame ends by an exception: a call of its own there made the call
    // routines keep this stack's address in their frames for that case.
    [[gnu::always_inline]] void pop_back() noexcept {
        --top;
        qx_impl::any::proxy* held = std::exchange(top->result.content, nullptr);
        top->~call_record();
        qx_impl::any::release(held);
    }
    // Normally exactly one record above depth: popped without a loop.
    [[gnu::always_inline]] void pop_to(std::size_t depth) noexcept {
        if (size() == depth + 1) [[likely]] {
            pop_back();
            return;
        }
        while (size() > depth) pop_back();
    }
    // pop_to for the record r, read at its depth after any growth: the top
    // record is normally r itself, popped without recomputing the depth.
    [[gnu::always_inline]] void pop_record(const call_record& r, std::size_t depth) noexcept {
        if (top == &r + 1) [[likely]] {
            pop_back();
            return;
        }
        while (size() > depth) pop_back();
    }
    void clear() noexcept {
        while (!empty()) pop_back();
    }
    // Room for count records; relocates them, as a vector does.
    void reserve(std::size_t count) {
        if (count > capacity()) grow(count);
    }
    void swap(frame_stack& other) noexcept {
        std::swap(first, other.first);
        std::swap(top, other.top);
        std::swap(limit, other.limit);
    }

private:
    void grow(std::size_t count);
    void release() noexcept;

    call_record* first = nullptr;
    call_record* top = nullptr;
    call_record* limit = nullptr;
};

static_assert(sizeof(call_record) == 32, "two records to a cache line");
static_assert(sizeof(frame_stack) == 24);

}  // namespace qx
