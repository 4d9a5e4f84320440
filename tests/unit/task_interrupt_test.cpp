// A script task's cancel (its wait timed out) and a real interrupt (Ctrl+C) raise
// the one interrupt flag of the task's context. A real interrupt must end the run
// whatever order the two come in, and a cancel alone must stay the catchable
// timeout. The tests raise both through the routines the signal handler and the
// timeout use, at chosen points of the task, so no outcome depends on timing.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "type_ext/async/task.h"
#include "type_ext/create_context.h"

namespace task_interrupt_test {

namespace {

using namespace qx;
using namespace qx_impl::runtime_qx_ext;
using namespace std::chrono_literals;

// The waiting side's context, current while it lives. Its interrupt handler ends
// the run as the debugger's does, or takes the interrupt and lets the run go on
// (a host's own handler answering that it took it); it counts its runs.
class host {
public:
    explicit host(bool ends_run = true) {
        process.sigint_handlers.push_front([this, ends_run](void*) -> bool {
            ++interrupts;
            if (ends_run) throw debugger_marker(debugger_marker::interrupt);
            return true;
        });
        current_process = &process;
    }
    ~host() { current_process = saved; }
    host(const host&) = delete;
    host& operator=(const host&) = delete;

    process_context* const saved = current_process;
    process_context process;
    int interrupts = 0;
};

// What a task or a poll ended with.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const task_cancel&) {
        return "cancelled";
    } catch (const debugger_marker& m) {
        return m.kind == debugger_marker::interrupt ? "interrupt" : "exit";
    } catch (const lang_error& e) {
        return "lang_error: " + e.message;
    } catch (const std::exception& e) {
        return e.what();
    }
}

template <class F>
std::string outcome_of(F&& f) {
    try {
        return f();
    } catch (...) {
        return describe(std::current_exception());
    }
}

// The task: probe(stage) does, at each stage, what the case asks of that stage.
// The finalizer's second statement polls inside the finalizer; the last probe
// runs after the task's last poll.
constexpr const char* program =
    "var probe = null\n"
    "var after = 0\n"
    "struct noted\n"
    "    function finalize()\n"
    "        probe(\"finalizer\")\n"
    "        after += 0\n"
    "    end\n"
    "end\n"
    "function task()\n"
    "    probe(\"first\")\n"
    "    var n = new noted\n"
    "    n = null\n"
    "    after += 1\n"
    "    return after + probe(\"last\")\n"
    "end\n";

class script {
public:
    script() : ctx(create_context({})) {
        std::istringstream in(program);
        ctx->instance->compile(in);
        ctx->instance->interpret();
    }
    ~script() { collect_garbage(ctx); }
    script(const script&) = delete;
    script& operator=(const script&) = delete;

    any& get(const std::string& name) { return ctx->instance->scopes.get_var(name); }
    const function* task() { return get("task").const_val<callable>().func.target<function>(); }

    std::shared_ptr<context_type> ctx;
};

// The steps of one stage, on the task's thread where current_process is the
// task's own context:
//   i  Ctrl+C: what the debugger's signal handler does
//   c  the timeout's cancel of the task
//   w  wait until the task's flag is raised (by the wait's own cancel)
//   l  poll now, and Ctrl+C comes just after (as the poll's error leaves)
using stages = std::map<std::string, std::string>;

void run_steps(const std::string& steps, async_base* task) {
    for (const char step : steps) {
        switch (step) {
            case 'i': current_process->raise_interrupt(); break;
            case 'c': task->cancel(); break;
            case 'w': {
                // Bounded, so a cancel that never comes fails the test instead of hanging it.
                const auto give_up = std::chrono::steady_clock::now() + 10s;
                while (!current_process->is_sigint_raised.load() && std::chrono::steady_clock::now() < give_up)
                    std::this_thread::sleep_for(1ms);
                break;
            }
            case 'l': {
                struct late {
                    ~late() { current_process->raise_interrupt(); }
                } raised_after;
                current_process->poll_event();
                break;
            }
        }
    }
}

// probed, when given, tells whether the task got as far as its first probe.
void set_probe(script& s, const stages& plan, async_base* const* task, bool* probed = nullptr) {
    s.get("probe") = make_cni(
        [plan, task, probed](const std::string& stage) {
            if (probed && stage == "first") *probed = true;
            const auto it = plan.find(stage);
            if (it != plan.end()) run_steps(it->second, *task);
            return numeric(0);
        },
        false);
}

// The task run directly, both raises made from inside it in the order given:
// the real interrupt wins over the cancel in either order, also when a finalizer
// took it and deferred it; a cancel alone stays a cancel, also after an
// interrupt that a handler took without ending the run.
TEST(TaskInterrupt, RealInterruptWinsOverTheCancelInEitherOrder) {
    const struct {
        const char* name;
        bool host_ends_run;
        stages plan;
        const char* ended;
        int interrupts;  // runs of the waiting side's handlers
    } cases[] = {
        {"neither", true, {}, "value 1", 0},
        {"cancel alone", true, {{"first", "c"}}, "cancelled", 0},
        {"interrupt alone", true, {{"first", "i"}}, "interrupt", 1},
        {"interrupt, then cancel", true, {{"first", "ic"}}, "interrupt", 1},
        {"cancel, then interrupt", true, {{"first", "ci"}}, "interrupt", 1},
        {"cancel met by a finalizer", true, {{"finalizer", "c"}}, "cancelled", 0},
        // The finalizer defers the interrupt it met, and the task's next poll
        // raises it again: the handlers run once more, as outside a task.
        {"interrupt then cancel, met by a finalizer", true, {{"finalizer", "ic"}}, "interrupt", 2},
        {"cancel then interrupt, met by a finalizer", true, {{"finalizer", "ci"}}, "interrupt", 2},
        {"interrupt taken, run goes on", false, {{"first", "i"}}, "value 1", 1},
        {"interrupt taken, then cancel", false, {{"first", "i"}, {"finalizer", "c"}}, "cancelled", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script s;
        host waiting(c.host_ends_run);
        async_base* task_ptr = nullptr;
        set_probe(s, c.plan, &task_ptr);
        async_function task(s.task(), {}, false);
        task_ptr = &task;
        task_result r;
        // On a thread of its own, as a wait runs it.
        std::thread([&] { r = task.call(); }).join();
        const std::string ended =
            r.error ? describe(r.error) : "value " + std::to_string(r.value.const_val<numeric>().as_integer());
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(waiting.interrupts, c.interrupts);
        EXPECT_EQ(ends_run(r.error), ended == "interrupt");
        EXPECT_EQ(current_process, &waiting.process);
        EXPECT_EQ(s.get("after").const_val<numeric>().as_integer(), r.error ? 0 : 1);
    }
}

using wait_fn = any (*)(std::uint64_t, const callable&, args_type);

constexpr std::uint64_t never = 60000;

// Through the waits, where the timeout makes the cancel: what the wait gives,
// then what the waiting side's next poll (its next statement) does. A real
// interrupt ends the run there at the latest, before anything that catches the
// timeout; it is never taken twice, nor lost.
TEST(TaskInterrupt, WaitHandsARealInterruptToTheWaitingSide) {
    const struct {
        const char* name;
        bool times_out;
        stages plan;
        const char* waited;
        const char* next_poll;
        int interrupts;
    } cases[] = {
        {"in time", false, {}, "value 1", "quiet", 0},
        {"timeout alone", true, {{"first", "w"}}, "lang_error: Target function deferred or timeout.", "quiet", 0},
        {"interrupt alone", false, {{"first", "i"}}, "interrupt", "quiet", 1},
        {"interrupt beside the timeout", true, {{"first", "wi"}}, "interrupt", "quiet", 1},
        {"interrupt just after the cancel was taken", true, {{"first", "wl"}},
         "lang_error: Target function deferred or timeout.", "interrupt", 1},
        {"interrupt after the task's last poll", false, {{"last", "i"}}, "value 1", "interrupt", 1},
    };
    const struct {
        const char* name;
        wait_fn wait;
    } waits[] = {{"wait_for", wait_for_impl}, {"wait_until", wait_until_impl}};
    for (const auto& w : waits) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.name);
            // A timeout may come before the task's first statement, which then
            // takes it before the probe could run: the wait is made again, with
            // a longer limit, until the probe ran. Only the number of tries
            // depends on timing; the probe waits for the cancel itself.
            bool probed = false;
            for (std::uint64_t tries = 0, limit = c.times_out ? 1 : never; !probed && tries < 12; ++tries, limit *= 2) {
                script s;
                host waiting;
                // The wait makes the task: the probe finds it as the context it
                // runs on, and the cancel is the wait's own.
                async_base* none = nullptr;
                set_probe(s, c.plan, &none, &probed);
                const std::string waited = outcome_of([&] {
                    const any r = w.wait(limit, s.get("task").const_val<callable>(), {});
                    return "value " + std::to_string(r.const_val<numeric>().as_integer());
                });
                if (!probed) continue;
                EXPECT_EQ(waited, c.waited);
                EXPECT_EQ(current_process, &waiting.process);
                const std::string next_poll = outcome_of([&] {
                    waiting.process.poll_event();
                    return std::string("quiet");
                });
                EXPECT_EQ(next_poll, c.next_poll);
                EXPECT_EQ(waiting.interrupts, c.interrupts);
                EXPECT_FALSE(waiting.process.is_sigint_raised.load());
            }
            EXPECT_TRUE(probed);
        }
    }
}

}  // namespace

}  // namespace task_interrupt_test
