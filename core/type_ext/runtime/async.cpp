// The asynchronous waits of the runtime namespace.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <iterator>
#include <memory>
#include <utility>

#include "quenscript/script_thread.h"
#include "type_ext/async/task.h"
#include "type_ext/registry.h"
#include "instance/fiber/fiber.h"
#include "type_ext/runtime/runtime.h"

namespace qx_impl::runtime_qx_ext {

std::unique_ptr<async_base> make_async_wrapper(const qx::callable& c, qx::args_type args) {
    // Script code of any form gets its own process context, so a wait that times
    // out can stop it; only native code runs on the caller's context.
    if (const qx::function* f = script_function_of(c))
        return std::make_unique<async_function>(f, std::move(args), f->mCall == qx::function::call_el);
    return std::make_unique<async_callable>(c, std::move(args));
}

bool ends_run(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const task_cancel&) {
        return false;
    } catch (const qx::debugger_marker&) {
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// Far enough to be "never" and near enough that no clock arithmetic overflows.
constexpr std::uint64_t longest_wait_ms = 1'000'000'000'000;  // about 31 years

// Runs the task on a worker and blocks until it has ended, also when the limit
// passes first: the task is then asked to stop, joined, cleaned up on this
// thread, and its result and error are dropped. While the worker runs, this
// thread does nothing but wait, so the script values it shares with the task
// are used by one thread at a time. An interrupt or exit request that ended the
// task ends the run, never turning into the timeout; a real interrupt that the
// task did not take is the waiting context's.
template <class Wait>
any run_waited(std::unique_ptr<async_base> task, Wait wait) {
    async_base* t = task.get();
    // Raised when the limit passes: a native call that reads or sleeps for as
    // long as its input lasts ends there instead of running on unseen.
    std::atomic<bool> stop{false};
    std::future<task_result> done = std::async(std::launch::async, [t, &stop] {
        on_worker = true;
        worker_stop = &stop;
        return t->call();
    });
    const bool in_time = wait(done) == std::future_status::ready;
    if (!in_time) {
        stop.store(true, std::memory_order_release);
        t->cancel();
    }
    task_result r = done.get();  // joins the worker
    t->context_swap_out();
    if (!in_time || r.error) t->context_cleanup();
    if (ends_run(r.error)) std::rethrow_exception(r.error);
    // Taken at the waiting context's next poll, before anything that catches
    // the timeout runs.
    t->pass_on_interrupt();
    if (!in_time) throw qx::lang_error("Target function deferred or timeout.");
    if (r.error) std::rethrow_exception(r.error);
    return r.value;
}

// A task that may not leave this thread: it runs here and now, and the limit is
// checked once it has ended, as the worker's would be.
template <class Expired>
any run_in_place(const qx::callable& c, qx::args_type args, Expired expired) {
    async_callable task(c, std::move(args));
    task_result r = task.call();
    if (ends_run(r.error)) std::rethrow_exception(r.error);
    if (expired()) throw qx::lang_error("Target function deferred or timeout.");
    if (r.error) std::rethrow_exception(r.error);
    return r.value;
}

// The callable to run and its argument vector: f's own arguments, after the
// bound object when f is a bound method. holder keeps the callable alive.
template <class It>
const qx::callable& target_of(const any& f, It first, It last, any& holder, qx::args_type& args) {
    if (f.is<qx::callable>()) {
        holder = f;
        args.assign(first, last);
        return f.unsafe_val<qx::callable>();
    }
    if (f.is<qx::object_method>()) {
        const qx::object_method& m = f.unsafe_val<qx::object_method>();
        if (m.method.is<qx::callable>()) {
            holder = m.method;
            args.reserve(static_cast<std::size_t>(std::distance(first, last)) + 1);
            args.push_back(m.object);
            args.insert(args.end(), first, last);
            return holder.unsafe_val<qx::callable>();
        }
    }
    throw qx::lang_error("Invoke non-callable object.");
}

std::uint64_t limit_of(const qx::numeric& ms) { return static_cast<std::uint64_t>(std::max<std::int64_t>(ms.as_integer(), 0)); }

any wait_for(const qx::numeric& ms, const any& f, const qx::array_type& args) {
    any holder;
    qx::args_type a;
    const qx::callable& c = target_of(f, args.begin(), args.end(), holder, a);
    return wait_for_impl(limit_of(ms), c, std::move(a));
}

any wait_until(const qx::numeric& ms, const any& f, const qx::array_type& args) {
    any holder;
    qx::args_type a;
    const qx::callable& c = target_of(f, args.begin(), args.end(), holder, a);
    return wait_until_impl(limit_of(ms), c, std::move(a));
}

any await(qx::args_type& args) {
    if (args.empty()) throw qx::lang_error("Empty arguments. Expected: runtime.await(function, arguments...)");
    any holder;
    qx::args_type a;
    const qx::callable& c = target_of(args.front(), args.begin() + 1, args.end(), holder, a);
    return await_impl(c, std::move(a));
}

// Raises the thread counter for exactly the life of one worker: the pools are
// plain memory and this thread keeps using values while the worker runs.
class worker_count {
public:
    worker_count() { qx::global_thread_counter.fetch_add(1); }
    worker_count(const worker_count&) = delete;
    worker_count& operator=(const worker_count&) = delete;
    ~worker_count() { qx::global_thread_counter.fetch_sub(1); }
};

}  // namespace

any wait_for_impl(std::uint64_t ms, const qx::callable& c, qx::args_type args) {
    const std::chrono::milliseconds limit(std::min(ms, longest_wait_ms));
    if (runs_in_place(c)) {
        const auto start = std::chrono::steady_clock::now();
        return run_in_place(c, std::move(args), [&] { return std::chrono::steady_clock::now() - start > limit; });
    }
    return run_waited(make_async_wrapper(c, std::move(args)),
                      [limit](std::future<task_result>& done) { return done.wait_for(limit); });
}

any wait_until_impl(std::uint64_t ms, const qx::callable& c, qx::args_type args) {
    const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(std::min(ms, longest_wait_ms));
    if (runs_in_place(c))
        return run_in_place(c, std::move(args), [&] { return std::chrono::system_clock::now() > deadline; });
    return run_waited(make_async_wrapper(c, std::move(args)),
                      [deadline](std::future<task_result>& done) { return done.wait_until(deadline); });
}

any await_impl(const qx::callable& c, qx::args_type args) {
    if (!is_native_callable(c)) throw qx::lang_error("Asynchronous waiting only available on native functions.");
    // Owned by the worker too: a fiber dropped without being unwound leaves
    // nothing on its stack that the worker still writes.
    const auto task = std::make_shared<async_callable>(c, std::move(args));
    task_result r;
    // Script code runs only on the interpreting thread: outside a fiber there is
    // nothing to overlap, and a script lambda inside one would run beside the
    // other fibers on values that are not thread safe. A worker has no fiber.
    if (on_worker || qx::current_process->fiber_stack.empty() || script_function_of(c) || runs_in_place(c)) {
        r = task->call();
    } else {
        worker_count counted;
        // Raised when this fiber stops waiting for the worker.
        const auto stop = std::make_shared<std::atomic<bool>>(false);
        std::future<task_result> done = std::async(std::launch::async, [task, stop] {
            on_worker = true;
            script_barred = true;
            worker_stop = stop.get();
            return task->call();
        });
        // Declared after the counter, so a yield that throws (the run ends, or the
        // dropped fiber unwinds) still joins the worker before the counter drops;
        // a native call that sleeps is told to end its sleep first.
        struct join_on_exit {
            std::future<task_result>& f;
            std::atomic<bool>& stop;
            ~join_on_exit() {
                if (!f.valid()) return;
                stop.store(true, std::memory_order_release);
                f.wait();
            }
        } join{done, *stop};
        // Other fibers run meanwhile: the fiber's resumer resumes it to look again.
        while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) qx::fiber::yield();
        r = done.get();
    }
    if (r.error) std::rethrow_exception(r.error);
    return r.value;
}

void init_async() {
    add(runtime_ext, "wait_for", qx::make_cni(wait_for, qx::callable::plain));
    add(runtime_ext, "wait_until", qx::make_cni(wait_until, qx::callable::plain));
    add(runtime_ext, "await", raw_callable(await));
}

}  // namespace qx_impl::runtime_qx_ext
