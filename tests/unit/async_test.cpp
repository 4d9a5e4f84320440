// The asynchronous waits: results, errors and time limits of wait_for and
// wait_until, what a task that outlives its limit leaves behind, and where await
// runs its callable. Timers are tens of milliseconds; the tests assert the order
// of events, never durations.
#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "instance/fiber/fiber.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/invoke.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "support/error_of.h"
#include "type_ext/async/task.h"
#include "type_ext/create_context.h"
#include "type_ext/registry.h"

namespace {

using namespace qx;
using namespace qx_impl::runtime_qx_ext;
using qx_test::error_of;
using namespace std::chrono_literals;

constexpr const char* timeout_text = "lang_error: Target function deferred or timeout.";

using wait_fn = any (*)(std::uint64_t, const callable&, args_type);

struct named_wait {
    const char* name;
    wait_fn wait;
};

const named_wait waits[] = {{"wait_for", wait_for_impl}, {"wait_until", wait_until_impl}};

const callable& as_callable(const any& v) { return v.const_val<callable>(); }

// A program whose globals the tests read and whose functions they wait on.
class script {
public:
    explicit script(const std::string& text) : ctx(create_context({})) {
        std::istringstream in(text);
        ctx->instance->compile(in);
        ctx->instance->interpret();
    }
    ~script() { collect_garbage(ctx); }
    any& get(const std::string& name) { return ctx->instance->scopes.get_var(name); }
    std::int64_t number(const std::string& name) { return get(name).const_val<numeric>().as_integer(); }
    std::shared_ptr<context_type> ctx;
};

// --- wait_for and wait_until ---------------------------------------------------

TEST(AsyncWait, NativeTaskGetsPrivateArgumentsAndGivesItsResult) {
    const any push = make_cni(
        [](array_type& a) {
            a.push_back(any(numeric(9)));
            return numeric(static_cast<std::int64_t>(a.size()));
        },
        false);
    for (const named_wait& w : waits) {
        any arr = any::make<array_type>(array_type{any(numeric(1))});
        const any r = w.wait(1000, as_callable(push), {arr});
        EXPECT_EQ(r.const_val<numeric>().as_integer(), 2) << w.name;
        EXPECT_EQ(arr.const_val<array_type>().size(), 1u) << w.name;
    }
}

TEST(AsyncWait, ScriptFunctionRunsOnItsOwnContextAndStackThenBothAreBack) {
    script s(
        "var calls = 0\n"
        "function twice_sum(a, b)\n"
        "    var s = a + b\n"
        "    calls += 1\n"
        "    return s * 2\n"
        "end\n");
    instance_type& inst = *s.ctx->instance;
    for (const named_wait& w : waits) {
        const any r = w.wait(5000, as_callable(s.get("twice_sum")), {any(numeric(1)), any(numeric(2))});
        EXPECT_EQ(r.const_val<numeric>().as_integer(), 6) << w.name;
        EXPECT_EQ(current_process, &this_process) << w.name;
        EXPECT_EQ(*inst.external_stack_slot, nullptr) << w.name;
        EXPECT_TRUE(this_process.value_stack.empty()) << w.name;
    }
    EXPECT_EQ(s.number("calls"), 2);
}

TEST(AsyncWait, ErrorOfTheTaskReachesTheWaiter) {
    const any fails = make_cni([]() -> numeric { throw lang_error("task failed"); }, false);
    script s("function bad(x)\n    throw runtime.exception(\"bad \" + x)\nend\n");
    for (const named_wait& w : waits) {
        EXPECT_EQ(error_of([&] { w.wait(5000, as_callable(fails), {}); }), "lang_error: task failed") << w.name;
        EXPECT_EQ(error_of([&] { w.wait(5000, as_callable(s.get("bad")), {any(std::string("x"))}); }),
                  "lang_error: bad x")
            << w.name;
        EXPECT_EQ(current_process, &this_process);
    }
}

// The timeout error arrives only once the task has ended, and what the task
// threw after its limit is dropped rather than surfacing at a later wait.
TEST(AsyncWait, TimedOutNativeTaskEndsFirstAndItsLateErrorIsDropped) {
    for (const named_wait& w : waits) {
        std::atomic<bool> ended{false};
        const any slow = make_cni(
            [&ended]() -> numeric {
                std::this_thread::sleep_for(60ms);
                ended = true;
                throw lang_error("late failure");
            },
            false);
        const any quick = make_cni([] { return numeric(7); }, false);
        EXPECT_EQ(error_of([&] { w.wait(5, as_callable(slow), {}); }), timeout_text) << w.name;
        EXPECT_TRUE(ended) << w.name;
        EXPECT_EQ(w.wait(5000, as_callable(quick), {}).const_val<numeric>().as_integer(), 7) << w.name;
        EXPECT_FALSE(this_process.pending_exception) << w.name;
    }
}

// A limit of 0 checks once: a task that is not already done times out.
TEST(AsyncWait, TimedOutScriptTaskStopsAtItsNextStatement) {
    script s(
        "var n = 0\n"
        "var finished = false\n"
        "function spin(limit)\n"
        "    try\n"
        "        while n < limit\n"
        "            n += 1\n"
        "        end\n"
        "    catch e\n"
        "        n = -1\n"
        "    end\n"
        "    finished = true\n"
        "end\n");
    instance_type& inst = *s.ctx->instance;
    for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{20}}) {
        for (const named_wait& w : waits) {
            s.get("n") = any(numeric(0));
            // Far more passes than a limit of milliseconds allows, but not endless,
            // so a task that ignores the timeout fails the test instead of hanging it.
            EXPECT_EQ(error_of([&] { w.wait(limit, as_callable(s.get("spin")), {any(numeric(1'000'000'000))}); }),
                      timeout_text)
                << w.name << " " << limit;
            const std::int64_t stopped_at = s.number("n");
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(s.number("n"), stopped_at) << w.name;
            EXPECT_GE(stopped_at, 0) << w.name;  // the try did not catch the stop
            EXPECT_FALSE(s.get("finished").const_val<bool>()) << w.name;
            EXPECT_EQ(current_process, &this_process);
            EXPECT_EQ(*inst.external_stack_slot, nullptr);
        }
    }
}

// A worker has a stack of its own, and the depth check knows its bounds.
TEST(AsyncWait, RunawayRecursionInATaskIsAnErrorOfTheTask) {
    script s("function deep(n)\n    return deep(n + 1)\nend\n");
    const std::string error = error_of([&] { wait_for_impl(20000, as_callable(s.get("deep")), {any(numeric(0))}); });
    EXPECT_NE(error.find("Stack overflow."), std::string::npos) << error;
    EXPECT_EQ(current_process, &this_process);
    EXPECT_TRUE(this_process.value_stack.empty());
}

TEST(AsyncWait, TaskStackIsInstalledOverAFibersAndThatOneRestored) {
    script s("function depth()\n    return 1\nend\n");
    instance_type& inst = *s.ctx->instance;
    instance_type::scope_stack fiber_stack;
    *inst.external_stack_slot = &fiber_stack;
    const any r = wait_for_impl(5000, as_callable(s.get("depth")), {});
    EXPECT_EQ(*inst.external_stack_slot, &fiber_stack);
    *inst.external_stack_slot = nullptr;
    EXPECT_EQ(r.const_val<numeric>().as_integer(), 1);
}

TEST(AsyncWait, ScriptTaskIsNotReentrant) {
    script s("function one()\n    return 1\nend\n");
    async_function task(s.get("one").const_val<callable>().func.target<function>(), {});
    EXPECT_EQ(task.call().value.const_val<numeric>().as_integer(), 1);
    const task_result again = task.call();
    ASSERT_TRUE(again.error);
    EXPECT_EQ(error_of([&] { std::rethrow_exception(again.error); }),
              "lang_error: Asynchronous functions are not reentrant.");
}

// --- await ---------------------------------------------------------------------

// Runs fn inside a fiber of ctx, resuming it until it ends, a millisecond apart;
// the number of times it yielded meanwhile.
int run_in_fiber(const std::shared_ptr<context_type>& ctx, const std::function<void()>& fn) {
    const auto f = qx::fiber::create(ctx, [&fn]() -> any {
        fn();
        return {};
    });
    int yields = -1;
    while (f->get_state() != qx::fiber_finished) {
        qx::fiber::resume(f);
        ++yields;
        if (f->get_state() != qx::fiber_finished) std::this_thread::sleep_for(1ms);
    }
    return yields;
}

TEST(AsyncAwait, NativeCallRunsOnAWorkerOnlyInsideAFiber) {
    std::thread::id ran_on;
    const any where = make_cni(
        [&ran_on](const numeric& n) {
            ran_on = std::this_thread::get_id();
            std::this_thread::sleep_for(30ms);
            return numeric(n.as_integer() + 1);
        },
        false);
    EXPECT_EQ(await_impl(as_callable(where), {any(numeric(1))}).const_val<numeric>().as_integer(), 2);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    script s("");
    const int yields = run_in_fiber(s.ctx, [&] {
        EXPECT_EQ(await_impl(as_callable(where), {any(numeric(2))}).const_val<numeric>().as_integer(), 3);
    });
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_GT(yields, 0);
    EXPECT_EQ(global_thread_counter.load(), 0u);
}

TEST(AsyncAwait, ScriptLambdaRunsOnTheCallingThreadEvenInsideAFiber) {
    script s("var probe = null\nvar f = []() -> probe() + 1\n");
    std::thread::id ran_on;
    s.get("probe") = make_cni(
        [&ran_on] {
            ran_on = std::this_thread::get_id();
            return numeric(41);
        },
        false);
    const int yields = run_in_fiber(s.ctx, [&] {
        EXPECT_EQ(await_impl(as_callable(s.get("f")), {}).const_val<numeric>().as_integer(), 42);
    });
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(yields, 0);
}

// A native call on a worker that reaches script code is refused there, since
// the interpreting thread goes on meanwhile.
TEST(AsyncAwait, WorkerRefusesScriptCallbacks) {
    script s("var inc = [](x) -> x + 1\n");
    const any apply = make_cni([](const any& f) { return invoke_callable_1(f, any(numeric(1))); }, false);
    EXPECT_EQ(await_impl(as_callable(apply), {s.get("inc")}).const_val<numeric>().as_integer(), 2);
    run_in_fiber(s.ctx, [&] {
        EXPECT_EQ(error_of([&] { await_impl(as_callable(apply), {s.get("inc")}); }),
                  "lang_error: Asynchronous waiting only available on native functions.");
    });
}

TEST(AsyncAwait, ErrorsReachTheAwaiterAndLeaveNothingBehind) {
    const any fails = make_cni([]() -> numeric { throw lang_error("awaited failure"); }, false);
    script s("function two(a, b)\n    return a\nend\n");
    EXPECT_EQ(error_of([&] { await_impl(as_callable(fails), {}); }), "lang_error: awaited failure");
    run_in_fiber(s.ctx, [&] {
        EXPECT_EQ(error_of([&] { await_impl(as_callable(fails), {}); }), "lang_error: awaited failure");
    });
    EXPECT_EQ(error_of([&] { await_impl(as_callable(s.get("two")), {}); }),
              "lang_error: Asynchronous waiting only available on native functions.");
    EXPECT_FALSE(this_process.pending_exception);
    EXPECT_EQ(global_thread_counter.load(), 0u);
}

}  // namespace
