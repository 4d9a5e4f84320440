// Where the standard containers of values take their memory: the blocks of a
// deque (an array's elements, 64 to a block) come from a pool whose larger
// chunks lie on huge pages, like the records they point at. From the heap a
// big array cost a page fault for every eighth of its blocks, more than the
// writes into it; a run of pooled blocks costs one per huge page. Any other
// length (a vector's buffer, a deque's map) is the heap's, as before.
//
// The allocator of values stays std::allocator<any>, specialised here, so every
// container keeps its type and every name a script can see in an error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "quenscript/allocator.h"
#include "quenscript/foreign_layouts.h"

namespace qx_impl {

class any;

// The handle's size, which any's own header checks.
inline constexpr std::size_t element_bytes = sizeof(void*);
// The length the standard library gives a deque's block of 8-byte elements.
inline constexpr std::size_t elements_per_block = qx::foreign::deque_block_length(element_bytes);

// A deque's block, on cache-line bounds so that its 64 elements fill 8 lines.
struct alignas(64) element_block {
    std::byte bytes[elements_per_block * element_bytes];
};

// 8 blocks (4 KiB) in the first chunk: every array has one block even empty.
inline constinit qx::allocator_type<element_block, 8> element_blocks{};

// Out of line: inlined into every container of values that allocates, the
// pool's code tipped the compiler's inlining elsewhere in hot functions.
[[gnu::noinline]] inline void* take_element_block() { return element_blocks.take(); }
[[gnu::noinline]] inline void give_element_block(void* p) noexcept { element_blocks.give(p); }

}  // namespace qx_impl

namespace std {

template <>
class allocator<qx_impl::any> {
public:
    using value_type = qx_impl::any;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    constexpr allocator() noexcept = default;
    constexpr allocator(const allocator&) noexcept = default;
    template <class U>
    constexpr allocator(const allocator<U>&) noexcept {}
    constexpr allocator& operator=(const allocator&) = default;

    // A block's length from the pool (a block given back by another copy of
    // the core is as good, the pool never frees one); the rest as
    // std::allocator gives it.
    [[nodiscard]] qx_impl::any* allocate(std::size_t n) {
        if (n == qx_impl::elements_per_block) return static_cast<qx_impl::any*>(qx_impl::take_element_block());
        if (n > std::size_t(-1) / qx_impl::element_bytes) throw std::bad_array_new_length();
        return static_cast<qx_impl::any*>(::operator new(n * qx_impl::element_bytes));
    }
    void deallocate(qx_impl::any* p, std::size_t n) noexcept {
        if (n == qx_impl::elements_per_block) return qx_impl::give_element_block(p);
        ::operator delete(p);
    }

    friend constexpr bool operator==(const allocator&, const allocator&) noexcept { return true; }
};

}  // namespace std
