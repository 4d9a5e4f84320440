// Block pools behind value records and holders: free lists over slabs that grow
// by chunks, so big containers never fall through to malloc block by block.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "quenscript/chunk_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define QX_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_POOL_ASAN 1
#endif
#endif
#ifdef QX_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace qx {

// Worker threads of the asynchronous waits that are running in this deliverable.
// While it is not zero every pool steps aside: blocks come from the heap, and
// blocks given back wait on the pool's hand-back list.
inline std::atomic<std::uint64_t> global_thread_counter{0};

}  // namespace qx

namespace qx_impl {

// Set on the thread that ran this deliverable's static initialisers. The free
// lists are plain memory, so any other thread (a host worker calling into a
// module, say) must step aside whatever the counter says.
inline thread_local bool pool_thread = false;

struct pool_thread_marker {
    pool_thread_marker() noexcept { pool_thread = true; }
};

inline bool pools_usable() noexcept {
    return pool_thread && qx::global_thread_counter.load(std::memory_order_relaxed) == 0;
}

// A block on a free list: the link sits in the block's first word.
struct free_block {
    free_block* next;
};

}  // namespace qx_impl

namespace qx {

// Blocks of sizeof(T), last in first out. The first chunk holds N blocks and
// each later one twice the last, up to a huge page's worth; a chunk is cut
// into blocks only as they are asked for, so untouched pages stay unmapped
// (chunk_memory.h: the larger chunks lie on huge pages where the system
// offers them, a span of one holding exactly a chunk of the largest size).
//
// A block may be given back on any thread and at any time, and a heap block is as
// good as a pooled one: while the pool steps aside, blocks given back go onto
// a lock-free hand-back list that the pool thread takes over when its free list
// runs dry. Nothing is ever given to free() block by block, since a block may lie
// inside a chunk (of this pool or of a module's copy of it). Chunks live as long
// as the process; the pool has no destructor, so it works during static
// destruction as well as before (and regardless of the order of) dynamic
// initialisation.
template <class T, std::size_t N>
class allocator_type {
    static_assert(N > 0);

public:
    constexpr allocator_type() noexcept = default;

    void* take() {
        if (qx_impl::pools_usable()) [[likely]] {
            if (qx_impl::free_block* b = free_list) [[likely]] {
                unpoison(b);
                free_list = b->next;
                return b;
            }
            return take_slow();
        }
        return heap_block();
    }

    void give(void* block) noexcept {
        auto* b = static_cast<qx_impl::free_block*>(block);
        poison(b);  // before it is published: the link word stays writable
        if (qx_impl::pools_usable()) [[likely]] {
            b->next = free_list;
            free_list = b;
            return;
        }
        qx_impl::free_block* head = handed_back.load(std::memory_order_relaxed);
        do {
            b->next = head;
        } while (!handed_back.compare_exchange_weak(head, b, std::memory_order_release, std::memory_order_relaxed));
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

    // For tests and diagnostics: walks the lists, so not for hot code.
    bool owns(const void* block) const noexcept {
        auto p = reinterpret_cast<std::uintptr_t>(block);
        for (const chunk* c = chunks; c; c = c->prev) {
            auto begin = reinterpret_cast<std::uintptr_t>(c->blocks());
            if (p >= begin && p < begin + c->count * sizeof(T)) return true;
        }
        return false;
    }
    std::size_t free_blocks() const noexcept { return length(free_list); }
    std::size_t handed_back_blocks() const noexcept { return length(handed_back.load(std::memory_order_acquire)); }
    std::size_t chunk_count() const noexcept {
        std::size_t n = 0;
        for (const chunk* c = chunks; c; c = c->prev) ++n;
        return n;
    }
    // Blocks not yet cut from the newest chunk.
    std::size_t uncut_blocks() const noexcept { return static_cast<std::size_t>(uncut_end - uncut) / sizeof(T); }

    static constexpr std::size_t first_chunk_blocks() noexcept { return N; }
    static constexpr std::size_t largest_chunk_blocks() noexcept {
        constexpr std::size_t huge = (qx_impl::platform::huge_chunk_bytes - chunk::header()) / sizeof(T);
        return N >= huge ? N : huge;
    }

private:
    // A chunk's header sits before its blocks, padded to the blocks' alignment.
    struct chunk {
        chunk* prev;
        std::size_t count;
        static constexpr std::size_t header() noexcept {
            return (sizeof(chunk*) + sizeof(std::size_t) + alignof(T) - 1) / alignof(T) * alignof(T);
        }
        char* blocks() noexcept { return reinterpret_cast<char*>(this) + header(); }
        const char* blocks() const noexcept { return reinterpret_cast<const char*>(this) + header(); }
    };

    static void* raw_allocate(std::size_t bytes) {
        // T is complete by the time a block is asked for (not when the pool is declared).
        static_assert(sizeof(T) >= sizeof(qx_impl::free_block) && alignof(T) >= alignof(qx_impl::free_block));
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return ::operator new(bytes, std::align_val_t{alignof(T)});
        else
            return ::operator new(bytes);
    }

    static void* heap_block() { return raw_allocate(sizeof(T)); }

    static std::size_t length(const qx_impl::free_block* b) noexcept {
        std::size_t n = 0;
        for (; b; b = b->next) {
            unpoison_link(b);
            ++n;
        }
        return n;
    }

    __attribute__((noinline)) void* take_slow() {
        // Blocks handed back while the pool stepped aside come first.
        // A plain read first: the exchange is a locked instruction, and a growing
        // program comes here for every block it cuts.
        if (handed_back.load(std::memory_order_relaxed))
            if (qx_impl::free_block* b = handed_back.exchange(nullptr, std::memory_order_acquire)) {
                unpoison(b);
                free_list = b->next;
                return b;
            }
        if (uncut == uncut_end) grow();
        void* b = uncut;
        uncut += sizeof(T);
        unpoison(b);
        return b;
    }

    // A chunk of count blocks with its header, cut from a huge page's span when
    // it is big enough.
    static chunk* allocate_chunk(std::size_t count) {
        const std::size_t bytes = chunk::header() + count * sizeof(T);
        if constexpr (alignof(T) <= qx_impl::platform::chunk_alignment)
            if (void* m = qx_impl::platform::take_chunk_memory(bytes)) return static_cast<chunk*>(m);
        return static_cast<chunk*>(raw_allocate(bytes));
    }

    void grow() {
        std::size_t count = next_count;
        auto* c = allocate_chunk(count);
        c->prev = chunks;
        c->count = count;
        chunks = c;
        uncut = c->blocks();
        uncut_end = uncut + count * sizeof(T);
#ifdef QX_POOL_ASAN
        ASAN_POISON_MEMORY_REGION(uncut, count * sizeof(T));
#endif
        next_count = count * 2 <= largest_chunk_blocks() ? count * 2 : largest_chunk_blocks();
    }

    // In the sanitizer build a block waiting in the pool is poisoned but for its
    // link, so a use after release is still caught.
    static void poison([[maybe_unused]] void* b) noexcept {
#ifdef QX_POOL_ASAN
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(b) + sizeof(qx_impl::free_block),
                                  sizeof(T) - sizeof(qx_impl::free_block));
#endif
    }
    static void unpoison([[maybe_unused]] void* b) noexcept {
#ifdef QX_POOL_ASAN
        ASAN_UNPOISON_MEMORY_REGION(b, sizeof(T));
#endif
    }
    static void unpoison_link([[maybe_unused]] const void* b) noexcept {
#ifdef QX_POOL_ASAN
        ASAN_UNPOISON_MEMORY_REGION(b, sizeof(qx_impl::free_block));
#endif
    }

    qx_impl::free_block* free_list = nullptr;
    char* uncut = nullptr;
    char* uncut_end = nullptr;
    chunk* chunks = nullptr;
    std::size_t next_count = N;
    std::atomic<qx_impl::free_block*> handed_back{nullptr};
};

}  // namespace qx
