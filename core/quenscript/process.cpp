#include "quenscript/process.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "quenscript/errors.h"
#include "quenscript/script_thread.h"
#include "quenscript/sequence_iterators.h"
#include "quenscript/stack_guard.h"

namespace qx {

namespace {
// Static initialisation runs on the main thread.
const std::thread::id main_thread = std::this_thread::get_id();
}  // namespace

handler_chain::~handler_chain() {
    while (head) {
        node* n = head;
        head = n->next;
        delete n;
    }
}

void handler_chain::push_front(handler h) { head = new node{std::move(h), head}; }

bool handler_chain::run(void* arg) const {
    for (node* n = head; n; n = n->next)
        if (n->fn(arg)) return true;
    return false;
}

void process_context::init_common() {
    is_sigint_raised.store(false);
    interrupts_raised.store(0);
    version = "3.4.5 Tarrow lemmet(Stable) Build 1";
    std_version = numeric(251001);
    output_precision = 8;
    exit_code = 0;
    import_path = ".";
    stack_size = 64;
    frames.reserve(64);
    fiber_stack.reserve(64);
    on_exit_handlers.push_front(on_process_exit_default_handler);
    sigint_handlers.push_front(on_process_exit_default_handler);
    pending_exception = nullptr;
    std_exception_handler = std_defalt_exception_handler;
    lang_error_handler = qx_defalt_exception_handler;
    list_changes = &qx::list_changes;
    calling_thread = [] () noexcept {
        return thread_state{qx_impl::on_worker, qx_impl::worker_stop_requested()};
    };
    stack_limit = qx_impl::current_stack_limit;
}

process_context::process_context() {
    init_common();
    is_sigint_raised.exchange(false);
}

process_context::process_context(std::uint64_t reserve) {
    init_common();
    stack_size = reserve;
    frames.reserve(reserve);
    fiber_stack.reserve(reserve < 1000 ? 64 : reserve / 10);
    is_sigint_raised.exchange(false);
}

process_context::~process_context() = default;

void process_context::dispatch_interrupt() {
    if (!is_sigint_raised.exchange(false)) return;
    const deferred_type deferred = deferred_request;
    deferred_request = deferred_type::none;
    if (deferred == deferred_type::exit) {
        std::int32_t code = exit_code;
        on_exit_handlers.run(&code);
        return;
    }
    // Read after the flag was taken: every real interrupt that raised it is counted.
    const std::uint8_t real = interrupts_raised.load(std::memory_order_relaxed);
    sigint_handlers.run(nullptr);
    // A handler took them and the run goes on; one raised meanwhile stays counted.
    if (real != 0) interrupts_raised.fetch_sub(real, std::memory_order_relaxed);
}

std::unique_ptr<process_context> process_context::fork() const {
    const process_context& parent = *current_process;
    auto child = std::make_unique<process_context>(parent.stack_size < 1000 ? 64 : parent.stack_size / 10);
    child->output_precision = parent.output_precision;
    child->import_path = parent.import_path;
    // The parent's handlers run as the parent's own: an exit code a handler
    // stores, and what it cleans up, belong to the run, not to the task.
    process_context* const up = current_process;
    const auto forward = [up](const handler_chain process_context::*chain) {
        return [up, chain](void* arg) {
            process_context* const self = current_process;
            current_process = up;
            struct restore {
                process_context* self;
                ~restore() { current_process = self; }
            } back{self};
            return (up->*chain).run(arg);
        };
    };
    child->on_exit_handlers.push_front(forward(&process_context::on_exit_handlers));
    child->sigint_handlers.push_front(forward(&process_context::sigint_handlers));
    child->std_exception_handler = parent.std_exception_handler;
    child->lang_error_handler = parent.lang_error_handler;
    child->list_changes = parent.list_changes;
    child->calling_thread = parent.calling_thread;
    child->stack_limit = parent.stack_limit;
    return child;
}

void process_context::qx_defalt_exception_handler(const lang_error& e) { throw lang_error(e.message); }

void process_context::std_defalt_exception_handler(const std::exception& e) { throw forward_exception(e.what()); }

bool process_context::on_process_exit_default_handler(void* code) {
    // A null argument (an interrupt) means a normal end.
    const int status = code ? *static_cast<std::int32_t*>(code) : 0;
    if (std::this_thread::get_id() != main_thread) {
        // An asynchronous task asked to end: the main thread still runs script code
        // over the parse objects and values, so nothing is freed from here.
        std::fflush(nullptr);
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(status);
    }
    cleanup_context();
    if (collect_garbage_hook) collect_garbage_hook();
    std::exit(status);
}

void process_context::cleanup_context() {
    process_context& p = *current_process;
    p.frames.clear();
}

__attribute__((init_priority(110))) process_context this_process;
constinit process_context* current_process = &this_process;

}  // namespace qx
