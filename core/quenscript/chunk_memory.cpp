#include "quenscript/chunk_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define QX_SPAN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QX_SPAN_LEAK_CHECK 1
#endif
#endif
#ifdef QX_SPAN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace qx_impl::platform {

namespace {

constinit std::mutex span_lock;
// The rest of the current span: [next, end).
constinit char* next = nullptr;
constinit char* end = nullptr;

// huge_chunk_bytes of zeroed memory aligned to them, offered as a huge page.
char* map_span() noexcept {
    // Twice the size, so that an aligned run lies inside; the rest goes back.
    constexpr std::size_t mapped = 2 * huge_chunk_bytes;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + huge_chunk_bytes - 1) & ~(std::uintptr_t{huge_chunk_bytes} - 1);
    if (aligned != start) ::munmap(raw, aligned - start);
    const std::uintptr_t stop = aligned + huge_chunk_bytes;
    if (stop != start + mapped) ::munmap(reinterpret_cast<void*>(stop), start + mapped - stop);
    auto* span = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the span is ordinary memory.
    ::madvise(span, huge_chunk_bytes, MADV_HUGEPAGE);
#endif
#ifdef QX_SPAN_LEAK_CHECK
    // The leak checker scans globals and heap blocks, not mappings: the chunk
    // links and the blocks' values in a span are reachable through it.
    __lsan_register_root_region(span, huge_chunk_bytes);
#endif
    return span;
}

}  // namespace

void* take_chunk_memory(std::size_t bytes) noexcept {
    if (bytes < least_spanned_chunk || bytes > huge_chunk_bytes) return nullptr;
    bytes = (bytes + chunk_alignment - 1) & ~(chunk_alignment - 1);
    const std::lock_guard<std::mutex> guard(span_lock);
    // The rest of a span too small for the chunk is left unused.
    if (static_cast<std::size_t>(end - next) < bytes) {
        char* span = map_span();
        if (!span) return nullptr;
        next = span;
        end = span + huge_chunk_bytes;
    }
    char* chunk = next;
    next += bytes;
    return chunk;
}

}  // namespace qx_impl::platform
