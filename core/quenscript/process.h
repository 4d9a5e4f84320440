// The process-wide interpreter state, reached through qx::current_process.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quenscript/any.h"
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
    std::string version;
    numeric std_version;
    std::int32_t output_precision;
    std::int32_t exit_code;
    std::string import_path;
    std::uint64_t stack_size;
    std::vector<qx_impl::any> value_stack;
    // Read only by the debugger build, declared in both so the layout agrees.
    std::vector<std::string> call_name_stack;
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

    process_context();
    explicit process_context(std::uint64_t reserve);
    process_context(const process_context&) = delete;
    process_context& operator=(const process_context&) = delete;
    ~process_context();

    // Runs the interrupt chain once if an interrupt was raised since the last poll.
    void poll_event() {
        if (is_sigint_raised.load(std::memory_order_relaxed)) [[unlikely]]
            dispatch_interrupt();
    }

    std::unique_ptr<process_context> fork() const;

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

// The precision field is read by module code through its own layout.
static_assert(offsetof(process_context, is_sigint_raised) == 0);

extern process_context this_process;
extern process_context* current_process;

// Garbage collection of parse objects, installed by the instance layer once it exists.
inline void (*collect_garbage_hook)() = nullptr;

}  // namespace qx
