#include "quenscript/call_frames.h"

#include <memory>

namespace qx {

void frame_stack::grow(std::size_t count) {
    std::allocator<call_record> alloc;
    call_record* fresh = alloc.allocate(count);
    const std::size_t n = size();
    // Nothing below throws: a record moves as its handle and a few words.
    for (std::size_t i = 0; i < n; ++i) {
        ::new (fresh + i) call_record(std::move(first[i]));
        first[i].~call_record();
    }
    if (first) alloc.deallocate(first, capacity());
    first = fresh;
    top = fresh + n;
    limit = fresh + count;
}

void frame_stack::release() noexcept {
    if (!first) return;
    clear();
    std::allocator<call_record>().deallocate(first, capacity());
    first = top = limit = nullptr;
}

}  // namespace qx
