// The machine side of a fiber: an mmap'ed stack under a guard page, its saved
// registers and those of whoever resumed it last, and the switches between the
// two, annotated for AddressSanitizer when it is on.
#pragma once
#include <cstddef>
#include <ucontext.h>

namespace qx_impl {

class machine_fiber {
public:
    // Usable bytes above the guard page.
    static const std::size_t stack_size;

    machine_fiber() = default;
    machine_fiber(const machine_fiber&) = delete;
    machine_fiber& operator=(const machine_fiber&) = delete;
    ~machine_fiber();

    // Maps the stack and prepares entry(arg) to run on it at the first switch_in;
    // false when the system refuses.
    bool make(void (*entry)(void*), void* arg) noexcept;
    bool made() const noexcept { return base != nullptr; }
    // Lowest usable address (just above the guard page).
    char* low() const noexcept;

    // From the resumer: continues the fiber; returns when it switches out.
    void switch_in() noexcept;
    // From inside the fiber: back to whoever called switch_in last.
    void switch_out() noexcept;
    // The first thing the entry does on the new stack.
    void started() noexcept;
    // Leaves the fiber for good; its stack is never used again.
    [[noreturn]] void finish() noexcept;

private:
    static void trampoline(unsigned hi, unsigned lo);

    void (*entry_fn)(void*) = nullptr;
    void* entry_arg = nullptr;
    void* base = nullptr;
    std::size_t mapped = 0;
    ucontext_t self{};
    ucontext_t caller{};
    // The stack of the resumer, for the sanitizer.
    const void* caller_bottom = nullptr;
    std::size_t caller_size = 0;
};

}  // namespace qx_impl
