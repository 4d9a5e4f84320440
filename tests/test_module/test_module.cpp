// The module that the host's loading tests import: one name of every form a
// module publishes, and functions that tell what the module's own copy of the
// core sees of the host's process context.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "quenscript/builtin_rules.h"
#include "quenscript/cni.h"
#include "quenscript/errors.h"
#include "quenscript/numeric.h"
#include "quenscript/process.h"
#include "quenscript/sequence_iterators.h"
#include "type_ext/module/module.h"

namespace qx_test_module {

// A value type of the module; its members live in a namespace of the module.
struct counter {
    std::int64_t count = 0;
};

const std::shared_ptr<qx::name_space>& counter_members() {
    static const std::shared_ptr<qx::name_space> members = make_shared_name_space().owner;
    return members;
}

}  // namespace qx_test_module

namespace qx_impl {
template <>
struct value_rules<qx_test_module::counter> {
    static constexpr const char* name = "qx_test_module::counter";
    static std::string to_string(const qx_test_module::counter& c) { return "counter " + std::to_string(c.count); }
    static const std::shared_ptr<qx::name_space>& ext() { return qx_test_module::counter_members(); }
};
}  // namespace qx_impl

namespace qx_test_module {
namespace {

using qx::numeric;
using qx_impl::any;

numeric add(const numeric& a, const numeric& b) { return numeric(a.as_integer() + b.as_integer()); }

std::string hello() { return "hello from the module"; }

std::string greeting() { return "Hello, host"; }

void fail(const std::string& message) { throw qx::lang_error(message); }

void fail_runtime() { throw qx::runtime_error("refused by the module"); }

// The host's context as this copy of the core lays it out: the value and fiber
// stacks, what the exit and interrupt chains answer (the caller puts a handler in
// front that answers), and whether an asynchronous error is pending.
std::string context_report() {
    qx::process_context& p = *qx::current_process;
    std::int32_t code = 7;
    const bool exit_answered = p.on_exit_handlers.run(&code);
    const bool sigint_answered = p.sigint_handlers.run(nullptr);
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(p.pending_exception_lock);
        pending = p.pending_exception != nullptr;
    }
    return "values=" + std::to_string(p.frames.size()) + " fibers=" + std::to_string(p.fiber_stack.size()) +
           " exit=" + std::to_string(exit_answered) + " sigint=" + std::to_string(sigint_answered) +
           " pending=" + std::to_string(pending) + " precision=" + std::to_string(p.output_precision);
}

// Text of a float made by this copy of the core, at the precision in force.
std::string third() { return qx::numeric_to_text(numeric(1.0L / 3.0L)); }

// True once the entry has pointed this copy at the host's context.
bool own_core() { return &qx::this_process != qx::current_process; }

// Destroys the first element of a list, which may be the host's.
void drop_first(qx::list_type& l) {
    if (!l.empty()) l.pop_front();
}

// The count of list changes as this copy reads it.
numeric list_changes_seen() { return numeric(static_cast<std::int64_t>(qx::list_change_count())); }

// Booleans and small numbers made and written by this copy of the core: the
// host's records reach here and the module's reach the host.
numeric small(const numeric& n) { return numeric(n.as_integer() % 1000); }
bool flag() { return true; }
void step(numeric& n) { n = numeric(n.as_integer() + 1); }
void flip(bool& b) { b = !b; }

// Whether the host runs this call on a worker of a wait: marked or not.
bool on_worker() { return qx::current_process->calling_thread().on_worker; }

// A call that lasts until the run or the wait stops it (at most 15 s, so that a
// stop that never arrives fails a test rather than hangs it).
std::string until_stopped() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < give_up) {
        if (call_stopped()) end_stopped_call();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "never stopped";
}

any new_counter() { return any::make<counter>(); }
numeric count_of(const counter& c) { return numeric(c.count); }
void bump(counter& c) { ++c.count; }

[[maybe_unused]] const bool registered = [] {
    qx::name_space* root = module_root_namespace().get();
    add_named_value(root, "add", qx::make_cni(add, false));
    add_named_value(root, "answer", qx_impl::constant(numeric(42)));
    add_named_value(root, "greeting", qx::make_cni(greeting, false));
    add_named_value(root, "fail", qx::make_cni(fail, false));
    add_named_value(root, "fail_runtime", qx::make_cni(fail_runtime, false));
    add_named_value(root, "context_report", qx::make_cni(context_report, false));
    add_named_value(root, "third", qx::make_cni(third, false));
    add_named_value(root, "own_core", qx::make_cni(own_core, false));
    add_named_value(root, "drop_first", qx::make_cni(drop_first, false));
    add_named_value(root, "list_changes_seen", qx::make_cni(list_changes_seen, false));
    add_named_value(root, "small", qx::make_cni(small, false));
    add_named_value(root, "flag", qx::make_cni(flag, false));
    add_named_value(root, "step", qx::make_cni(step, false));
    add_named_value(root, "flip", qx::make_cni(flip, false));
    add_named_value(root, "on_worker", qx::make_cni(on_worker, false));
    add_named_value(root, "on_worker_marked", interpreting_thread(qx::make_cni(on_worker, false)));
    add_named_value(root, "until_stopped", qx::make_cni(until_stopped, false));

    auto [nested, nested_ns] = make_shared_name_space();
    add_named_value(nested_ns, "hello", qx::make_cni(hello, false));
    add_named_value(root, "nested", qx::make_namespace(nested));

    qx::name_space* members = counter_members().get();
    add_named_value(members, "count", qx::make_cni(count_of, qx::callable::property));
    add_named_value(members, "bump", qx::make_cni(bump, false));
    add_named_value(root, "counter", qx_impl::type_value(new_counter, counter_members(), typeid(counter)));
    return true;
}();

}  // namespace
}  // namespace qx_test_module
