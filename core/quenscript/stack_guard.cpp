#include "quenscript/stack_guard.h"

#include <pthread.h>

#include "quenscript/errors.h"

namespace qx_impl {

namespace {
// Room left for the frames between two checks and for unwinding.
constexpr std::uintptr_t safety_margin = 256 * 1024;
// A main thread with an unlimited stack rlimit reports a huge size; assume less.
constexpr std::uintptr_t max_assumed_stack = 64ull * 1024 * 1024;
}  // namespace

std::uintptr_t compute_stack_limit() noexcept {
    std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    pthread_attr_t attr;
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_destroy(&attr);
    }
    std::uintptr_t low = reinterpret_cast<std::uintptr_t>(base);
    std::uintptr_t high = low + size;
    if (size == 0 || here < low || here > high) {
        // Unknown layout: allow 1 MiB below the current frame.
        return here > (1u << 20) ? here - (1u << 20) + safety_margin : 1;
    }
    if (size > max_assumed_stack) low = high - max_assumed_stack;
    return low + safety_margin;
}

std::uintptr_t current_stack_limit() noexcept {
    if (stack_limit == 0) stack_limit = compute_stack_limit();
    return stack_limit;
}

std::uintptr_t stack_limit_above(const void* low) noexcept {
    return reinterpret_cast<std::uintptr_t>(low) + safety_margin;
}

void check_stack_at(std::uintptr_t here) {
    std::uintptr_t limit = stack_limit;
    if (limit == 0) limit = stack_limit = compute_stack_limit();
    if (here < limit) throw_stack_overflow();
}

void throw_stack_overflow() { throw qx::runtime_error("Stack overflow."); }

}  // namespace qx_impl
