// The asynchronous waits: results, errors and time limits of wait_for and
// wait_until, what a task that outlives its limit leaves behind, and where await
// runs its callable. Timers are tens of milliseconds; the tests assert the order
// of events, never durations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "instance/fiber/fiber.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/invoke.h"
#include "quenscript/member_tables.h"
#include "quenscript/process.h"
#include "quenscript/script_thread.h"
#include "runtime/name_space.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "support/error_of.h"
#include "type_ext/async/in_place.h"
#include "type_ext/async/task.h"
#include "type_ext/create_context.h"
#include "type_ext/registry.h"
#include "type_ext/runtime/runtime.h"

namespace async_test {

namespace {

using namespace qx;
using namespace qx_impl::runtime_qx_ext;
using qx_test::error_of;
using namespace std::chrono_literals;

// error_of puts the kind of error before its message, so comparing with this text checks both: a
// timeout of another kind or with other words fails the test.
constexpr const char* timeout_text = "lang_error: Target function deferred or timeout.";

using wait_fn = any (*)(std::uint64_t, const callable&, args_type);

// Pairs a wait with the name that failed expectations print, since the tests loop over both waits
// and a bare failure would not tell which one it was.
struct named_wait {
    const char* name;
    wait_fn wait;
};

// Both functions take the limit in milliseconds, the callable and its arguments in the same order,
// so one test body can drive either of them.
const named_wait waits[] = {{"wait_for", wait_for_impl}, {"wait_until", wait_until_impl}};

// The reference points into the record that v holds, so v must stay alive and keep its value while
// a wait uses the callable.
const callable& as_callable(const any& v) { return v.const_val<callable>(); }

// A program whose globals the tests read and whose functions they wait on.
class script {
public:
    // Interpreting right after compiling runs the top level of the text. Only then do its
    // variables hold their values and its functions exist for get to find.
    explicit script(const std::string& text) : ctx(create_context({})) {
        std::istringstream in(text);
        ctx->instance->compile(in);
        ctx->instance->interpret();
    }
    // The body of a destructor runs before the members are destroyed, so ctx is still whole while
    // the garbage of this program is collected.
    ~script() { collect_garbage(ctx); }
    // Gives the variable itself, not a copy: a test can assign through it, as with n and probe,
    // and the script sees the new value. The texts declare such variables first.
    any& get(const std::string& name) { return ctx->instance->scopes.get_var(name); }
    std::int64_t number(const std::string& name) { return get(name).const_val<numeric>().as_integer(); }
    std::shared_ptr<context_type> ctx;
};

// --- wait_for and wait_until ---------------------------------------------------

TEST(AsyncWait, NativeTaskGetsPrivateArgumentsAndGivesItsResult) {
    // The callable changes its argument and answers the new size, so the result tells what the
    // task saw and the caller's array tells whether the change leaked out.
    const any push = make_cni(
        [](array_type& a) {
            a.push_back(any(numeric(9)));
            return numeric(static_cast<std::int64_t>(a.size()));
        },
        false);
    for (const named_wait& w : waits) {
        any arr = any::make<array_type>(array_type{any(numeric(1))});
        const any r = w.wait(1000, as_callable(push), {arr});
        // The task starts from one element and appends the 9, hence 2.
        EXPECT_EQ(r.const_val<numeric>().as_integer(), 2) << w.name;
        // The caller's array still has its single element, so the append went to the task's own
        // copy.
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
    // The checks on the process context, the stack slot and the frames sit inside the loop, so the
    // second wait starts from a state already known to be restored.
    for (const named_wait& w : waits) {
        const any r = w.wait(5000, as_callable(s.get("twice_sum")), {any(numeric(1)), any(numeric(2))});
        // (1 + 2) * 2 = 6.
        EXPECT_EQ(r.const_val<numeric>().as_integer(), 6) << w.name;
        EXPECT_EQ(current_process, &this_process) << w.name;
        EXPECT_EQ(*inst.external_stack_slot, nullptr) << w.name;
        EXPECT_TRUE(this_process.frames.empty()) << w.name;
    }
    // One call for each of the two waits. The task writes the program's own global, although it
    // runs on a context and stack of its own.
    EXPECT_EQ(s.number("calls"), 2);
}

TEST(AsyncWait, ErrorOfTheTaskReachesTheWaiter) {
    const any fails = make_cni([]() -> numeric { throw lang_error("task failed"); }, false);
    // The script error is built from the argument, so "bad x" also proves that the argument
    // reached the task before it threw.
    script s("function bad(x)\n    throw runtime.exception(\"bad \" + x)\nend\n");
    for (const named_wait& w : waits) {
        EXPECT_EQ(error_of([&] { w.wait(5000, as_callable(fails), {}); }), "lang_error: task failed") << w.name;
        EXPECT_EQ(error_of([&] { w.wait(5000, as_callable(s.get("bad")), {any(std::string("x"))}); }),
                  "lang_error: bad x")
            << w.name;
        // A task that ends by an error must hand the process context back just as one that returns
        // does.
        EXPECT_EQ(current_process, &this_process);
    }
}

// The timeout error arrives only once the task has ended, and what the task
// threw after its limit is dropped rather than surfacing at a later wait.
TEST(AsyncWait, TimedOutNativeTaskEndsFirstAndItsLateErrorIsDropped) {
    for (const named_wait& w : waits) {
        // Atomic because the task may set it on a worker while this thread owns it. The task holds
        // it by reference, so it must not outlive this pass of the loop.
        std::atomic<bool> ended{false};
        // Sleeps 60 ms against a limit of 5 ms, so the limit has passed by the time it throws.
        const any slow = make_cni(
            [&ended]() -> numeric {
                std::this_thread::sleep_for(60ms);
                ended = true;
                throw lang_error("late failure");
            },
            false);
        const any quick = make_cni([] { return numeric(7); }, false);
        EXPECT_EQ(error_of([&] { w.wait(5, as_callable(slow), {}); }), timeout_text) << w.name;
        // Read straight after the wait has thrown, with no pause: it is true only if the wait held
        // its error back until the task was through.
        EXPECT_TRUE(ended) << w.name;
        // A second wait is where a leftover error would show. It has to give its own 7, not "late
        // failure".
        EXPECT_EQ(w.wait(5000, as_callable(quick), {}).const_val<numeric>().as_integer(), 7) << w.name;
        EXPECT_FALSE(this_process.pending_exception) << w.name;
    }
}

// A limit of 0 checks once: a task that is not already done times out.
TEST(AsyncWait, TimedOutScriptTaskStopsAtItsNextStatement) {
    // The try encloses the whole loop on purpose. If the stop were an error that scripts can
    // catch, n would become -1 and finished would turn true, and the checks below look for both.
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
    // With 0 the task has hardly begun when it is stopped; with 20 it is in the middle of its
    // loop.
    for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{20}}) {
        for (const named_wait& w : waits) {
            // Each run counts from zero again. finished is not reset, because no run is allowed to
            // set it.
            s.get("n") = any(numeric(0));
            // Far more passes than a limit of milliseconds allows, but not endless,
            // so a task that ignores the timeout fails the test instead of hanging it.
            EXPECT_EQ(error_of([&] { w.wait(limit, as_callable(s.get("spin")), {any(numeric(1'000'000'000))}); }),
                      timeout_text)
                << w.name << " " << limit;
            // Two readings 20 ms apart: a task still running behind the caller's back would have
            // raised n between them.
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
    // There is no end condition, so the recursion goes on until the depth check stops it.
    script s("function deep(n)\n    return deep(n + 1)\nend\n");
    // The limit of 20 s is far longer than the stack should last, so that the error seen is the
    // overflow and not a timeout.
    const std::string error = error_of([&] { wait_for_impl(20000, as_callable(s.get("deep")), {any(numeric(0))}); });
    // Looks for a part of the text only, and prints the whole error if that part is absent.
    EXPECT_NE(error.find("Stack overflow."), std::string::npos) << error;
    EXPECT_EQ(current_process, &this_process);
    // The calls that were open when the overflow struck must leave no values behind on this
    // thread's stack.
    EXPECT_TRUE(this_process.frames.empty());
}

TEST(AsyncWait, TaskStackIsInstalledOverAFibersAndThatOneRestored) {
    script s("function depth()\n    return 1\nend\n");
    instance_type& inst = *s.ctx->instance;
    // Stands for the stack of a running fiber. It is local to the test, so the slot has to be
    // cleared before the test returns or the instance would keep a dangling pointer.
    instance_type::scope_stack fiber_stack;
    *inst.external_stack_slot = &fiber_stack;
    const any r = wait_for_impl(5000, as_callable(s.get("depth")), {});
    // The wait must put back the very pointer it found. Resetting the slot to null would pass the
    // tests that wait outside a fiber but lose the fiber's scopes.
    EXPECT_EQ(*inst.external_stack_slot, &fiber_stack);
    *inst.external_stack_slot = nullptr;
    EXPECT_EQ(r.const_val<numeric>().as_integer(), 1);
}

TEST(AsyncWait, ScriptTaskIsNotReentrant) {
    script s("function one()\n    return 1\nend\n");
    // Builds the task directly, without a wait around it, to be able to call it twice. target
    // gives a pointer into the callable that the script's global holds, so s must outlive the
    // task.
    async_function task(s.get("one").const_val<callable>().func.target<function>(), {}, false);
    EXPECT_EQ(task.call().value.const_val<numeric>().as_integer(), 1);
    // The refusal comes back in the result's error field and is not thrown by call, which is why
    // it is rethrown below to read its text.
    const task_result again = task.call();
    ASSERT_TRUE(again.error);
    EXPECT_EQ(error_of([&] { std::rethrow_exception(again.error); }),
              "lang_error: Asynchronous functions are not reentrant.");
}

// --- await ---------------------------------------------------------------------

// Runs fn inside a fiber of ctx, resuming it until it ends, a millisecond apart;
// the number of times it yielded meanwhile.
int run_in_fiber(const std::shared_ptr<context_type>& ctx, const std::function<void()>& fn) {
    // The fiber captures fn by reference. That holds because this function does not return
    // normally before the fiber has finished.
    const auto f = qx::fiber::create(ctx, [&fn]() -> any {
        fn();
        return {};
    });
    // The first resume starts the fiber and answers no yield, so counting begins at -1. A body
    // that never yields takes one resume and gives 0; one that yields twice takes three and gives
    // 2.
    int yields = -1;
    while (f->get_state() != qx::fiber_finished) {
        qx::fiber::resume(f);
        ++yields;
        // Leaves the worker time to get on between two resumes instead of spinning; skipped once
        // the fiber has finished.
        if (f->get_state() != qx::fiber_finished) std::this_thread::sleep_for(1ms);
    }
    return yields;
}

TEST(AsyncAwait, NativeCallRunsOnAWorkerOnlyInsideAFiber) {
    // A plain variable is enough although a worker may write it: it is read only after the await
    // has returned.
    std::thread::id ran_on;
    const any where = make_cni(
        [&ran_on](const numeric& n) {
            ran_on = std::this_thread::get_id();
            std::this_thread::sleep_for(30ms);
            return numeric(n.as_integer() + 1);
        },
        false);
    EXPECT_EQ(await_impl(as_callable(where), {any(numeric(1))}).const_val<numeric>().as_integer(), 2);
    // Outside a fiber there is nothing to yield to, and the call runs on the waiting thread
    // itself.
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    script s("");
    // The callable sleeps 30 ms while the fiber is resumed about each millisecond, so at least one
    // yield is certain to be seen if the call really runs elsewhere.
    const int yields = run_in_fiber(s.ctx, [&] {
        EXPECT_EQ(await_impl(as_callable(where), {any(numeric(2))}).const_val<numeric>().as_integer(), 3);
    });
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_GT(yields, 0);
    // No worker may still be counted once its await is over.
    EXPECT_EQ(global_thread_counter.load(), 0u);
}

TEST(AsyncAwait, ScriptLambdaRunsOnTheCallingThreadEvenInsideAFiber) {
    // probe is declared as null so that the lambda has a name to refer to; the native function
    // that records its thread is put in before f is called.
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
    // The lambda ran to its end within the first resume, so the fiber never gave up control.
    EXPECT_EQ(yields, 0);
}

// A native call on a worker that reaches script code is refused there, since
// the interpreting thread goes on meanwhile.
TEST(AsyncAwait, WorkerRefusesScriptCallbacks) {
    script s("var inc = [](x) -> x + 1\n");
    // A native function that calls back into whatever it is given. Awaited outside a fiber it
    // stays on the interpreting thread, and the script lambda may run: 1 + 1 = 2.
    const any apply = make_cni([](const any& f) { return invoke_callable_1(f, any(numeric(1))); }, false);
    EXPECT_EQ(await_impl(as_callable(apply), {s.get("inc")}).const_val<numeric>().as_integer(), 2);
    // The same call inside a fiber goes to a worker. The refusal raised there has to travel back
    // to the awaiting fiber as an ordinary error.
    run_in_fiber(s.ctx, [&] {
        EXPECT_EQ(error_of([&] { await_impl(as_callable(apply), {s.get("inc")}); }),
                  "lang_error: Asynchronous waiting only available on native functions.");
    });
}

TEST(AsyncAwait, ErrorsReachTheAwaiterAndLeaveNothingBehind) {
    const any fails = make_cni([]() -> numeric { throw lang_error("awaited failure"); }, false);
    // Declares two parameters but is awaited with none below, so that await has to report a call
    // it cannot make.
    script s("function two(a, b)\n    return a\nend\n");
    EXPECT_EQ(error_of([&] { await_impl(as_callable(fails), {}); }), "lang_error: awaited failure");
    run_in_fiber(s.ctx, [&] {
        EXPECT_EQ(error_of([&] { await_impl(as_callable(fails), {}); }), "lang_error: awaited failure");
    });
    EXPECT_EQ(error_of([&] { await_impl(as_callable(s.get("two")), {}); }),
              "lang_error: Asynchronous waiting only available on native functions.");
    // Errors that were delivered must not also stay pending, or a later statement would raise them
    // a second time.
    EXPECT_FALSE(this_process.pending_exception);
    EXPECT_EQ(global_thread_counter.load(), 0u);
}

// --- what runs in place ------------------------------------------------------

// The library's entries that reach the interpreting thread's state are marked;
// the rest may run on a worker.
TEST(AsyncRule, LibraryMarksWhatBelongsToTheInterpretingThread) {
    // The namespaces in the table are filled here, so this must come before the first lookup.
    qx_impl::init_extensions();
    // Both sides are listed: entries that must be marked, and a few that must not be, so that
    // marking everything would fail as well.
    const struct {
        const std::shared_ptr<name_space>& ns;
        const char* name;
        bool marked;
    } cases[] = {
        {qx_impl::runtime_ext, "solve", true},       {qx_impl::runtime_ext, "build", true},
        {qx_impl::runtime_ext, "import", true},      {qx_impl::runtime_ext, "source_import", true},
        {qx_impl::runtime_ext, "wait_for", true},    {qx_impl::runtime_ext, "await", true},
        {qx_impl::context_ext, "link_var", true},    {qx_impl::context_ext, "unlink_var", true},
        {qx_impl::fiber_ext, "resume", true},        {qx_impl::fiber_ext, "yield", true},
        {qx_impl::ostream_ext, "print", true},       {qx_impl::iostream_ext, "setprecision", true},
        {qx_impl::system_ext, "exit", true},         {qx_impl::runtime_ext, "delay", false},
        {qx_impl::math_ext, "abs", false},           {qx_impl::runtime_ext, "time", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runs_in_place(c.ns->scope->get_var(c.name).const_val<callable>()), c.marked) << c.name;
    // A mark survives a copy, and it hides no arity.
    const any copy = qx::clone(qx_impl::runtime_ext->scope->get_var("solve"));
    EXPECT_TRUE(runs_in_place(copy.const_val<callable>()));
    // solve takes two arguments, and its marked copy must still say so.
    EXPECT_EQ(argument_count(copy).as_integer(), 2);
}

// Marking changes where a wait runs a callable and nothing else: for each form of
// function object, the marked callable and its copies answer, fail and count
// their arguments as the unmarked one does, and a second mark changes nothing.
TEST(AsyncRule, MarkedCallableCallsAsTheUnmarkedOne) {
    // Three ways to build a callable that doubles its one argument: from a typed function, from a
    // raw function over the argument list, and as a protected value around a lambda. The last two
    // check the number of arguments themselves.
    const auto make = [](int form) -> any {
        switch (form) {
            case 0:
                return make_cni([](const numeric& n) { return numeric(n.as_integer() * 2); }, false);
            case 1:
                return qx_impl::raw_callable([](args_type& a) -> any {
                    if (a.size() != 1) throw lang_error("one argument");
                    return any(numeric(a[0].const_val<numeric>().as_integer() * 2));
                });
            default:
                return any::make_protect<callable>(callable{[](args_type& a) -> any {
                    if (a.size() != 1) throw lang_error("one argument");
                    return any(numeric(a[0].const_val<numeric>().as_integer() * 2));
                }});
        }
    };
    // The value a call answers, or the error it raises.
    const auto outcome = [](const any& f, args_type args) {
        std::string value;
        // error_of answers "no error" when nothing was thrown, and only then is value filled in.
        // Folding both into one string lets answers and failures be compared alike.
        const std::string error =
            error_of([&] { value = std::to_string(as_callable(f).func(args).const_val<numeric>().as_integer()); });
        return error == "no error" ? value : error;
    };
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        const any plain = make(form);
        // Not const, since mark_in_place changes the value it is given. plain comes from a
        // separate make and must stay unmarked.
        any marked = make(form);
        mark_in_place(marked);
        mark_in_place(marked);
        // Copied after marking, so that the copy has to carry the mark over.
        const any copy = qx::clone(marked);
        EXPECT_FALSE(runs_in_place(as_callable(plain)));
        // The cast gives both pointers the type const any*; without it the list would hold two
        // different types and the loop would not compile.
        for (const any* f : {static_cast<const any*>(&marked), &copy}) {
            EXPECT_TRUE(runs_in_place(as_callable(*f)));
            // One call that fits, 21 giving 42, and two that do not, with no argument and with
            // two. The failures must carry the same text as those of the unmarked callable.
            for (const args_type& args :
                 {args_type{any(numeric(21))}, args_type{}, args_type{any(numeric(1)), any(numeric(2))}})
                EXPECT_EQ(outcome(*f, args), outcome(plain, args)) << args.size();
            EXPECT_EQ(argument_count(*f).as_integer(), argument_count(plain).as_integer());
        }
    }
}

// A marked callable runs on the thread that waits, inside a fiber too; its limit
// is checked once it has ended.
TEST(AsyncRule, MarkedCallableRunsInPlace) {
    std::thread::id ran_on;
    // Starts as true, so the false expected at the end can only come from the callable having run.
    bool on_a_worker = true;
    any where = make_cni(
        [&](const numeric& ms) {
            ran_on = std::this_thread::get_id();
            on_a_worker = qx_impl::on_worker;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms.as_integer()));
            return numeric(1);
        },
        false);
    mark_in_place(where);
    for (const named_wait& w : waits) {
        // Forgets the thread of the previous pass, which would otherwise satisfy the check even if
        // the callable did not run this time.
        ran_on = {};
        EXPECT_EQ(w.wait(5000, as_callable(where), {any(numeric(0))}).const_val<numeric>().as_integer(), 1) << w.name;
        EXPECT_EQ(ran_on, std::this_thread::get_id()) << w.name;
        // Sleeping 30 ms against a limit of 5 ms, the callable cannot be cut short on the waiting
        // thread: it ends, and its result then gives way to the timeout.
        EXPECT_EQ(error_of([&] { w.wait(5, as_callable(where), {any(numeric(30))}); }), timeout_text) << w.name;
    }
    script s("");
    const int yields = run_in_fiber(s.ctx, [&] {
        EXPECT_EQ(await_impl(as_callable(where), {any(numeric(10))}).const_val<numeric>().as_integer(), 1);
    });
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_FALSE(on_a_worker);
    // Even inside a fiber nothing was handed to a worker, so there was nothing to yield for.
    EXPECT_EQ(yields, 0);
}

// An interrupt or exit request that ended a task ends the run, also when the
// limit passed meanwhile; a worker or in place alike.
TEST(AsyncRule, RunEndingErrorOfATaskWinsOverTheTimeout) {
    for (bool marked : {false, true}) {
        for (auto kind : {debugger_marker::interrupt, debugger_marker::exit_request}) {
            // Throws after 30 ms while the limit is 2 ms. Both the timeout and the marker are then
            // due, and the marker has to win.
            any ends = make_cni(
                [kind]() -> numeric {
                    std::this_thread::sleep_for(30ms);
                    throw debugger_marker(kind);
                },
                false);
            if (marked) mark_in_place(ends);
            for (const named_wait& w : waits) {
                bool marker_seen = false;
                // Catches by hand because the kind of the marker matters, not its text. Another
                // exception, such as the timeout, falls into the second handler and leaves
                // marker_seen false.
                try {
                    w.wait(2, as_callable(ends), {});
                } catch (const debugger_marker& m) {
                    marker_seen = m.kind == kind;
                } catch (...) {
                }
                EXPECT_TRUE(marker_seen) << w.name << " marked " << marked;
            }
        }
    }
}

// --- Ctrl+C during a wait ----------------------------------------------------

// qx_dbg, found beside the test programs' folder, runs a script from a folder of
// its own; Ctrl+C is sent once the script has printed "waiting".
class interrupted_run {
public:
    // Does the whole run: starts the debugger, waits for the script's sign, interrupts it and
    // collects the output. Where a step fails it returns early with ended still false, and the
    // caller reports that.
    explicit interrupted_run(const std::string& text, std::chrono::milliseconds settle = 300ms) {
        char templ[] = "/tmp/qx_async_test_XXXXXX";
        dir = ::mkdtemp(templ) ? templ : "";
        std::ofstream(dir + "/spin.qxp") << "while true\nend\n";
        std::ofstream(dir + "/prog.qx") << text;
        int in[2], out[2];
        // Close-on-exec keeps the pipes' original ends out of the debugger. The copies that dup2
        // makes on 0, 1 and 2 do not inherit the flag and stay open.
        if (dir.empty() || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            // The script is named relative to its folder, and one case imports "spin" from ".", so
            // the child has to start there.
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            const std::string program = debugger_path();
            ::execl(program.c_str(), program.c_str(), "-s", "prog.qx", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_child = in[1];
        from_child = out[0];
        send("run\n");
        if (!read_until("waiting\n", 20s)) return;
        // Printing "waiting" comes before the wait itself. The pause lets the script enter it, and
        // in the timed-out cases also lets the 50 ms limit pass before the signal.
        std::this_thread::sleep_for(settle);
        ::kill(pid, SIGINT);
        const auto signalled = std::chrono::steady_clock::now();
        // The end of the run is recognised by the last words of its report followed by a new
        // prompt, which shows that the debugger survived and takes commands again.
        ended = read_until("ms.\n> ", 15s);
        took = std::chrono::steady_clock::now() - signalled;
        send("quit\n");
    }
    // A copy would close the same descriptors, kill the same child and remove the same folder a
    // second time.
    interrupted_run(const interrupted_run&) = delete;
    interrupted_run& operator=(const interrupted_run&) = delete;
    // Copes with a constructor that stopped halfway, as the members keep -1 or an empty name until
    // they are set. The test on pid matters most: kill with -1 would signal all processes it may
    // reach. waitpid then reaps the child, so no zombie is left.
    ~interrupted_run() {
        if (to_child >= 0) ::close(to_child);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (from_child >= 0) ::close(from_child);
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }

    // What the run printed after "waiting".
    std::string after_waiting() const {
        // "waiting\n" is 8 characters long, hence the 8 below. If it never came, the whole output
        // is returned, which helps to read the failure.
        const std::size_t at = out.find("waiting\n");
        return at == std::string::npos ? out : out.substr(at + 8);
    }

    std::string dir, out;
    bool ended = false;
    std::chrono::steady_clock::duration took{};

private:
    static std::string debugger_path() {
        char self[4096];
        // readlink writes no terminating zero, so the string is built from the length it returns;
        // a failure gives an empty one.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
        // Cuts the program's name here and its folder below: /b/unit/tests becomes /b/unit, then
        // /b, and the result is /b/qx_dbg.
        path = path.substr(0, path.rfind('/'));
        return path.substr(0, path.rfind('/')) + "/qx_dbg";
    }
    // The result of the write is dropped: if the child is gone, the missing output tells. The test
    // ignores SIGPIPE, so such a write fails instead of ending the test program.
    void send(const std::string& text) const {
        if (to_child < 0) return;
        [[maybe_unused]] const ssize_t n = ::write(to_child, text.data(), text.size());
    }
    bool read_until(const std::string& marker, std::chrono::seconds patience) {
        // One deadline for the whole search. Output that keeps trickling in does not extend it,
        // since each poll gets only the time that is left.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // Searches all the text received so far, so a marker split between two reads is still
        // found, and bytes read past it are kept for the next search.
        while (out.find(marker) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{from_child, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[4096];
            const ssize_t n = ::read(from_child, buf, sizeof buf);
            // End of output or an error: the marker can no longer arrive, so there is no use in
            // waiting out the deadline.
            if (n <= 0) return false;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }

    pid_t pid = -1;
    int to_child = -1, from_child = -1;
};

// Ctrl+C ends the run at once while a wait waits on a native call that sleeps,
// on a worker or inside a fiber, and a task that had timed out before the
// interrupt never turns it into the catchable timeout.
TEST(AsyncInterrupt, CtrlCDuringAWaitEndsTheRunAtOnce) {
    ::signal(SIGPIPE, SIG_IGN);
    // The first three cases are interrupted within a call that sleeps 20 s. The last two have a
    // limit of 50 ms and a task that never ends by itself, inside a try that would print the
    // timeout if it could be caught.
    const struct {
        const char* name;
        std::string script;
        std::chrono::milliseconds settle;
    } cases[] = {
        {"native task", "system.out.println(\"waiting\")\nruntime.wait_for(30000, runtime.delay, {20000})\n", 300ms},
        {"script task",
         "function f()\n    runtime.delay(20000)\n    return 0\nend\nsystem.out.println(\"waiting\")\n"
         "runtime.wait_until(30000, f, {})\n",
         300ms},
        {"await in a fiber",
         "function f()\n    runtime.await(runtime.delay, 20000)\n    return 0\nend\nvar fb = fiber.create(f)\n"
         "system.out.println(\"waiting\")\nwhile !fiber.is_finished(fb)\n    fiber.resume(fb)\nend\n",
         300ms},
        {"timed-out native task",
         "function spin(a, b)\n    while true\n    end\nend\nvar a = {2, 1}\nsystem.out.println(\"waiting\")\n"
         "try\n    runtime.wait_for(50, a.sort, {spin})\ncatch e\n    system.out.println(e.what)\nend\n",
         500ms},
        {"timed-out import",
         "system.out.println(\"waiting\")\ntry\n    runtime.wait_for(50, runtime.import, {context, \".\", \"spin\"})\n"
         "catch e\n    system.out.println(e.what)\nend\n",
         500ms},
    };
    for (const auto& c : cases) {
        // The added last line is printed only if the script goes on after the interrupt.
        interrupted_run run(c.script + "system.out.println(\"carried on\")\n", c.settle);
        // Stops the test here when the run did not end, because its time and output would then
        // mean nothing.
        ASSERT_TRUE(run.ended) << c.name << "\n" << run.out;
        // Well below the 20 s of the sleeping calls, so the run was cut short rather than waited
        // out.
        EXPECT_LT(run.took, 5s) << c.name;
        // The report must come first after "waiting". A caught timeout or "carried on" printed
        // before it would fail this check.
        EXPECT_TRUE(run.after_waiting().starts_with(
            "Keyboard Interrupt (Ctrl+C Received)\n\nThe interpreter instance has exited normally with exit code 0"))
            << c.name << "\n" << run.out;
    }
}

}  // namespace

}  // namespace async_test
