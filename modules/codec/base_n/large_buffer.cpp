#include "base_n/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace codec {

namespace {
constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;
// Below this the pages are few and the system call is not worth it.
constexpr std::size_t large = 8 * huge_page;
}  // namespace

void resize_large(std::string& s, std::size_t n, std::size_t capacity) {
    if (capacity < n) capacity = n;
    if (s.capacity() < capacity) {
        s.reserve(capacity);
        if (capacity >= large) {
            // Only the whole huge pages inside the untouched part of the new block.
            const auto begin = reinterpret_cast<std::uintptr_t>(s.data()) + s.size();
            const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
            const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(s.data()) + capacity) & ~(huge_page - 1);
            if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
    s.resize(n);
}

}  // namespace codec
