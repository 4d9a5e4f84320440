#include "runtime/eval/text_room.h"

#include <sys/mman.h>

#include <cstdint>

namespace qx {

namespace {

constexpr std::size_t huge_page = std::size_t(1) << 21;
// The heap's own words in front of a block it maps alone, and the string's
// terminator: a request this much below a whole number of huge pages maps
// exactly that many, which the system may place on a huge page boundary.
constexpr std::size_t block_slack = 64 + 1;

// The room [p, p + n) offered as huge pages. The first one, already written by
// the heap and the string, is made huge at once when the room starts at its
// boundary. Only advice: where the system takes none of it, the memory stays
// as it was.
void offer_huge_pages(char* p, std::size_t n) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t page = 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
    const auto stop = (reinterpret_cast<std::uintptr_t>(p) + n + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), stop - first, MADV_HUGEPAGE);
#ifdef __linux__
    // MADV_COLLAPSE, which not every C library's header names yet; a system
    // without it refuses the call.
    constexpr int collapse = 25;
    if ((first & (huge_page - 1)) == 0 && stop - first >= huge_page)
        ::madvise(reinterpret_cast<void*>(first), huge_page, collapse);
#endif
#else
    static_cast<void>(p);
    static_cast<void>(n);
#endif
}

}  // namespace

bool grow_long_text(std::string& s, std::size_t room) {
    if (room < long_text_room || room > s.max_size() / 8) return false;
    const std::size_t mapped = (room * 4 + block_slack + huge_page - 1) & ~(huge_page - 1);
    std::string grown;
    grown.reserve(mapped - block_slack);
    offer_huge_pages(grown.data(), grown.capacity() + 1);
    grown.append(s);
    s.swap(grown);
    return true;
}

}  // namespace qx
