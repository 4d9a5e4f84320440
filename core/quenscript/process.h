// The process-wide interpreter state, reached through qx::current_process.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/call_frames.h"
#include "quenscript/numeric.h"

namespace qx {

struct fiber_type;

// Singly linked chain of handlers; added at the front, so it runs newest first.
class handler_chain {
public:
    using handler = std::function<bool(void*)>;

    handler_chain() = default;
    handler_chain(const handler_chain&) = delete;
    handler_chain& operator=(const handler_chain&) = delete;
    ~handler_chain();

    void push_front(handler h);
    // Calls each handler from the front; stops at the first that answers true.
    bool run(void* arg) const;
    bool empty() const noexcept { return head == nullptr; }

private:
    struct node {
        handler fn;
        node* next;
    };
    node* head = nullptr;
};

class process_context {
public:
    std::atomic<bool> is_sigint_raised;
    // Real interrupts (Ctrl+C) raised and not yet taken. A task's cancel raises
    // the same flag without counting here, so the handlers that run once the flag
    // is seen tell the two apart and let a real one win. One that ends the run
    // stays counted: a finalizer may defer it and raise it again.
    std::atomic<std::uint8_t> interrupts_raised;
    std::string version;
    numeric std_version;
    std::int32_t output_precision;
    std::int32_t exit_code;
    std::string import_path;
    std::uint64_t stack_size;
    // One record per script call in progress: its return slot, its declaration
    // text (the debugger's backtrace) and what it restores at its end.
    frame_stack frames;
    std::vector<std::shared_ptr<fiber_type>> fiber_stack;
    handler_chain on_exit_handlers;
    handler_chain sigint_handlers;
    std::exception_ptr pending_exception;
    std::mutex pending_exception_lock;
    void (*std_exception_handler)(const std::exception&);
    void (*lang_error_handler)(const lang_error&);
    // An interrupt or exit request raised where it could not take effect (inside
    // a finalizer, which cannot throw), to be raised again at the next poll.
    enum class deferred_type : std::uint8_t { none, interrupt, exit } deferred_request = deferred_type::none;
    // The counter of list changes that every copy of the core uses: the host's own
    // (qx::list_changes). A module's entry points its copy at this one, so that a
    // module destroying elements of a host list tells the host's iterators.
    std::atomic<std::uint64_t>* list_changes;
    // What the host's waits know of the calling thread. Each module's copy of the
    // core has thread-locals of its own that no wait sets, so code a module
    // carries asks the host's copy through this.
    struct thread_state {
        bool on_worker;
        bool stop_requested;
    };
    thread_state (*calling_thread)() noexcept;
    // The lowest stack address the calling thread's code may use, as the host's
    // stack guard keeps it: a fiber's own stack while one runs. A module's copy
    // of the guard knows neither a fiber's bounds nor the host's margin.
    std::uintptr_t (*stack_limit)() noexcept;

    process_context();
    explicit process_context(std::uint64_t reserve);
    process_context(const process_context&) = delete;
    process_context& operator=(const process_context&) = delete;
    ~process_context();

    // An interrupt raised and not dispatched yet: the one test of the flag for
    // whoever polls it or must not run past it.
    [[gnu::always_inline]] bool interrupt_pending() const noexcept {
        return is_sigint_raised.load(std::memory_order_relaxed);
    }

    // Runs the interrupt chain once if an interrupt was raised since the last poll.
    void poll_event() {
        if (interrupt_pending()) [[unlikely]]
            dispatch_interrupt();
    }

    std::unique_ptr<process_context> fork() const;

    // What Ctrl+C does; safe in a signal handler (lock-free atomics only). The
    // count is stored before the flag, so whoever sees the flag sees it.
    void raise_interrupt() noexcept {
        interrupts_raised.fetch_add(1, std::memory_order_relaxed);
        is_sigint_raised.exchange(true);
    }

    // Raises again at the next poll an interrupt or exit request that code which
    // cannot throw caught; an exit runs the exit chain with exit_code, which the
    // request stored. An exit outranks an interrupt.
    void defer_request(bool exit_request) noexcept {
        if (exit_request || deferred_request == deferred_type::none)
            deferred_request = exit_request ? deferred_type::exit : deferred_type::interrupt;
        is_sigint_raised.store(true, std::memory_order_relaxed);
    }
    // At the end of a run, when there is no next statement for a request.
    void drop_deferred_request() noexcept {
        if (deferred_request == deferred_type::none) return;
        deferred_request = deferred_type::none;
        is_sigint_raised.store(false, std::memory_order_relaxed);
    }

    static void qx_defalt_exception_handler(const lang_error& e);
    static void std_defalt_exception_handler(const std::exception& e);
    static bool on_process_exit_default_handler(void* code);
    static void cleanup_context();

private:
    void init_common();
    void dispatch_interrupt();
};

// Module code reads and writes the host's context through its own definition of
// this class, so no field may move between the builds or with a change of the
// class: every offset is pinned (x86-64, libstdc++).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(process_context, is_sigint_raised) == 0);
static_assert(std::atomic<std::uint8_t>::is_always_lock_free, "counted from a signal handler");
#if defined(__x86_64__) && defined(__GLIBCXX__)
// In the padding before version: no other field moves.
static_assert(offsetof(process_context, interrupts_raised) == 1);
static_assert(offsetof(process_context, version) == 8);
static_assert(offsetof(process_context, output_precision) == 80);
static_assert(offsetof(process_context, frames) == 128);
static_assert(offsetof(process_context, fiber_stack) == 152);
static_assert(offsetof(process_context, on_exit_handlers) == 176);
static_assert(offsetof(process_context, sigint_handlers) == 184);
static_assert(offsetof(process_context, pending_exception) == 192);
static_assert(offsetof(process_context, pending_exception_lock) == 200);
static_assert(offsetof(process_context, std_exception_handler) == 240);
static_assert(offsetof(process_context, lang_error_handler) == 248);
static_assert(offsetof(process_context, deferred_request) == 256);
static_assert(offsetof(process_context, list_changes) == 264);
static_assert(offsetof(process_context, calling_thread) == 272);
static_assert(offsetof(process_context, stack_limit) == 280);
static_assert(sizeof(process_context) == 288);
#endif
#pragma GCC diagnostic pop

extern process_context this_process;
extern process_context* current_process;

// Garbage collection of parse objects, installed by the instance layer once it exists.
inline void (*collect_garbage_hook)() = nullptr;

}  // namespace qx
