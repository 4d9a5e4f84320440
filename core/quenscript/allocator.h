// Fixed-capacity block pools behind value records and holders.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qx {

// Worker threads of the asynchronous waits that are running in this deliverable.
// While it is not zero every pool steps aside and uses the heap directly.
inline std::atomic<std::uint64_t> global_thread_counter{0};

}  // namespace qx

namespace qx_impl {

// Set on the thread that ran this deliverable's static initialisers. The pools are
// plain memory, so any other thread (a host worker calling into a module, say)
// must bypass them whatever the counter says.
inline thread_local bool pool_thread __attribute__((tls_model("initial-exec"))) = false;

struct pool_thread_marker {
    pool_thread_marker() noexcept { pool_thread = true; }
};

inline bool pools_usable() noexcept {
    return pool_thread && qx::global_thread_counter.load(std::memory_order_relaxed) == 0;
}

}  // namespace qx_impl

namespace qx {

// N raw blocks of sizeof(T), last in first out. Constant-initialised, so it works
// before (and regardless of the order of) the dynamic initialiser that fills it.
template <class T, std::size_t N, template <class> class Alloc = std::allocator>
class allocator_type {
public:
    void* slots[N];
    Alloc<T> alloc_obj;
    std::uint64_t top;
    std::uint64_t limit;  // N while open, 0 once released at exit

    constexpr allocator_type() noexcept : slots{}, alloc_obj{}, top(0), limit(N) {}

    void* take() {
        if (top != 0 && qx_impl::pools_usable()) return slots[--top];
        return alloc_obj.allocate(1);
    }

    void give(void* block) noexcept {
        if (top < limit && qx_impl::pools_usable())
            slots[top++] = block;
        else
            alloc_obj.deallocate(static_cast<T*>(block), 1);
    }

    template <class... A>
    T* alloc(A&&... args) {
        void* block = take();
        try {
            return ::new (block) T(std::forward<A>(args)...);
        } catch (...) {
            give(block);
            throw;
        }
    }

    void free(T* object) noexcept {
        object->~T();
        give(object);
    }

    // Half fill once; later calls do nothing. Blocks given back before the filling
    // (by a static initialiser that ran first) are kept, not overwritten.
    void fill() {
        if (filled) return;
        filled = true;
        while (top < N / 2) slots[top++] = alloc_obj.allocate(1);
    }

    // At exit: free what the pool holds; blocks in use are left alone.
    void release() noexcept {
        limit = 0;
        while (top != 0) alloc_obj.deallocate(static_cast<T*>(slots[--top]), 1);
    }

    static constexpr std::size_t capacity = N;

private:
    bool filled = false;
};

}  // namespace qx
