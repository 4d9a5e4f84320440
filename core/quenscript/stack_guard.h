// Keeps recursion that scripts control (deep or self-containing values, nested
// calls) from overflowing the native stack: past the limit it throws
// qx::runtime_error "Stack overflow." instead.
#pragma once
#include <cstdint>

namespace qx_impl {

// Lowest usable stack address of this thread (plus a safety margin); 0 until
// first computed. Fibers set it for their own stacks while they run.
inline thread_local std::uintptr_t stack_limit = 0;

std::uintptr_t compute_stack_limit() noexcept;
// This thread's limit, computed on first use: what the host lends to modules.
std::uintptr_t current_stack_limit() noexcept;
// The limit for a stack of its own whose lowest usable address is low (a fiber's).
std::uintptr_t stack_limit_above(const void* low) noexcept;
[[noreturn]] void throw_stack_overflow();

// Where the stack is now: the stack pointer, read without making the caller
// keep a frame pointer (__builtin_frame_address(0) does, which costs a
// register and its save in every routine that checks).
[[gnu::always_inline]] inline std::uintptr_t stack_here() noexcept {
    std::uintptr_t sp;
#if defined(__x86_64__)
    asm("mov %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
    asm("mov %0, sp" : "=r"(sp));
#else
    sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
    return sp;
}

// The rest of check_stack for a stack pointer at or below the limit, or a
// limit not known yet: computes the limit, then throws if here is below it.
[[gnu::cold, gnu::noinline]] void check_stack_at(std::uintptr_t here);

// Throws "Stack overflow." below the limit. One compare in the common case: a
// limit of 0 (not known yet) wraps to the top and goes to the full check too.
[[gnu::always_inline]] inline void check_stack() {
    const std::uintptr_t here = stack_here();
    if (stack_limit - 1 >= here) [[unlikely]]
        check_stack_at(here);
}

// True near the end of the stack; never throws (false before the limit is known).
inline bool stack_low() noexcept {
    std::uintptr_t limit = stack_limit;
    return limit != 0 && stack_here() < limit;
}

}  // namespace qx_impl

namespace qx_impl {

inline thread_local std::uint32_t nesting = 0;

// Checks the stack on entry of a recursive step. Its destructor also keeps the
// compiler from turning the recursion into a loop (a tail call), which would
// spin forever on a value that contains itself instead of reaching the limit.
struct nest_guard {
    nest_guard() {
        check_stack();
        ++nesting;
    }
    ~nest_guard() { --nesting; }
    nest_guard(const nest_guard&) = delete;
    nest_guard& operator=(const nest_guard&) = delete;
};

}  // namespace qx_impl
