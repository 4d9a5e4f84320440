// Runs a test body on a thread with a small stack of its own. No recursion can go
// more than small_stack_size / 16 levels deep on it, so a test needs no deeper value
// than that to prove a walk does not recurse, or is stopped by the stack guard in
// time; and a guarded walk reaches the guard after little work.
#pragma once
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>

#include "quenscript/stack_guard.h"

namespace qx_test {

// The smallest stack a fiber gets.
constexpr std::size_t small_stack_size = 256 * 1024;
// Every level of a recursion takes one call frame at least: a return address and a
// saved frame pointer.
constexpr int too_deep_for_small_stack = static_cast<int>(small_stack_size / 16) + 1;
// Enough room below the stack guard's limit for the frames between two checks and for
// unwinding; the guard's usual margin would take the whole small stack.
constexpr std::size_t unwind_room = 64 * 1024;

// Runs job to its end on a thread whose stack is small_stack_size bytes; an exception
// of the job is thrown again here. With guard_room set (to unwind_room, say), the stack
// guard stops recursion that many bytes above the end of the stack instead of at its
// usual margin, so that a guarded walk goes some levels deep first.
inline void on_small_stack(const std::function<void()>& job, std::size_t guard_room = 0) {
    struct call {
        const std::function<void()>& job;
        std::size_t guard_room;
        std::exception_ptr error;
        static void* run(void* arg) {
            call& c = *static_cast<call*>(arg);
            try {
                if (c.guard_room != 0) {
                    pthread_attr_t attr;
                    void* low = nullptr;
                    std::size_t size = 0;
                    if (pthread_getattr_np(pthread_self(), &attr) != 0)
                        throw std::runtime_error("no stack attributes");
                    pthread_attr_getstack(&attr, &low, &size);
                    pthread_attr_destroy(&attr);
                    qx_impl::stack_limit = reinterpret_cast<std::uintptr_t>(low) + c.guard_room;
                }
                c.job();
            } catch (...) {
                c.error = std::current_exception();
            }
            return nullptr;
        }
    } c{job, guard_room, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, small_stack_size);
    pthread_t thread;
    const int started = pthread_create(&thread, &attr, &call::run, &c);
    pthread_attr_destroy(&attr);
    if (started != 0) throw std::runtime_error("no thread for a small stack");
    pthread_join(thread, nullptr);
    if (c.error) std::rethrow_exception(c.error);
}

}  // namespace qx_test
