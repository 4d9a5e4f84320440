// The fiber engine, mostly with native bodies: states, switching order, errors handed to
// the resumer, the process stacks a fiber works on, destruction of a suspended
// fiber and the stack limit on a fiber's own stack.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "instance/fiber/fiber.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "quenscript/process.h"
#include "quenscript/script_thread.h"
#include "quenscript/stack_guard.h"
#include "quenscript/value.h"
#include "support/error_of.h"

namespace fiber_test {

namespace {

using namespace qx;
using qx_test::error_of;

std::shared_ptr<fiber_type> make(std::function<qx_impl::any()> body) { return fiber::create(nullptr, std::move(body)); }

TEST(Fiber, StatesThroughTwoYieldsAndTheResult) {
    std::vector<std::int32_t> inside;
    std::shared_ptr<fiber_type> f;
    f = make([&] {
        inside.push_back(f->get_state());
        fiber::yield();
        inside.push_back(f->get_state());
        fiber::yield();
        return any::make<numeric>(numeric(5));
    });
    EXPECT_EQ(f->get_state(), fiber_ready);
    EXPECT_EQ(error_of([&] { f->return_value(); }), "lang_error: Fiber has not yet started or ended.");
    const std::vector<std::int32_t> after = {fiber_suspended, fiber_suspended, fiber_finished};
    for (std::int32_t expected : after) {
        fiber::resume(f);
        EXPECT_EQ(f->get_state(), expected);
    }
    EXPECT_EQ(inside, (std::vector<std::int32_t>{fiber_running, fiber_running}));
    EXPECT_EQ(f->return_value().to_string(), "5");
    EXPECT_EQ(error_of([&] { fiber::resume(f); }), "lang_error: Fiber is not reentrant.");
    EXPECT_TRUE(current_process->fiber_stack.empty());
    f.reset();
}

TEST(Fiber, MisuseTexts) {
    EXPECT_EQ(error_of([] { fiber::yield(); }), "lang_error: Cannot yield outside a fiber.");
    EXPECT_EQ(error_of([] { fiber::resume(nullptr); }), "Internal Error: Resuming a corrupted fiber.");
    std::shared_ptr<fiber_type> f;
    std::string inner;
    f = make([&] {
        inner = error_of([&] { fiber::resume(f); });
        return any();
    });
    fiber::resume(f);
    EXPECT_EQ(inner, "lang_error: Fiber is not reentrant.");
    EXPECT_EQ(f->get_state(), fiber_finished);
    f.reset();
}

// A fiber started from one fiber and resumed from another yields to the one
// that resumed it, each time.
TEST(Fiber, YieldReturnsToTheLatestResumer) {
    std::vector<std::string> log;
    auto inner = make([&] {
        log.push_back("inner 1");
        fiber::yield();
        log.push_back("inner 2");
        fiber::yield();
        log.push_back("inner 3");
        return any();
    });
    auto first = make([&] {
        log.push_back("first a");
        fiber::resume(inner);
        log.push_back("first b");
        fiber::yield();
        log.push_back("first c");
        return any();
    });
    auto second = make([&] {
        log.push_back("second a");
        fiber::resume(inner);
        log.push_back("second b");
        return any();
    });
    fiber::resume(first);
    log.push_back("main 1");
    fiber::resume(second);
    log.push_back("main 2");
    fiber::resume(inner);
    fiber::resume(first);
    EXPECT_EQ(log, (std::vector<std::string>{"first a", "inner 1", "first b", "main 1", "second a", "inner 2",
                                             "second b", "main 2", "inner 3", "first c"}));
    EXPECT_TRUE(current_process->fiber_stack.empty());
}

TEST(Fiber, ErrorsReachTheResumerWithTheirType) {
    auto native = make([]() -> any { throw std::runtime_error("native failure"); });
    EXPECT_EQ(error_of([&] { fiber::resume(native); }), "native failure");
    EXPECT_EQ(native->get_state(), fiber_finished);
    EXPECT_EQ(native->return_value().to_string(), "null");

    auto script = make([]() -> any {
        fiber::yield();
        throw lang_error("script failure");
    });
    // The outer fiber sees the inner error and ends normally.
    std::string seen;
    auto outer = make([&] {
        fiber::resume(script);
        seen = error_of([&] { fiber::resume(script); });
        return any();
    });
    fiber::resume(outer);
    EXPECT_EQ(seen, "lang_error: script failure");
    EXPECT_EQ(outer->get_state(), fiber_finished);
}

// Every fiber has its own call frames (return slots and call names): the
// resumer's frames are untouched by what the fiber pushes, and see none of it
// while it is suspended.
TEST(Fiber, OwnValueAndCallNameStacks) {
    process_context& p = *current_process;
    const std::size_t values = p.frames.size();
    static const std::string in_fiber = "in fiber";
    static const std::string outside = "outside";
    std::vector<std::size_t> inside;
    std::vector<std::string> names_inside;
    auto f = make([&] {
        inside.push_back(p.frames.size());
        p.frames.push(&in_fiber, 0).result = make_null_pointer();
        fiber::yield();
        inside.push_back(p.frames.size());
        names_inside.push_back(*p.frames.back().name);
        p.frames.pop_back();
        return any();
    });
    fiber::resume(f);
    EXPECT_EQ(p.frames.size(), values);
    p.frames.push(&outside, 0).result = make_null_pointer();
    fiber::resume(f);
    EXPECT_EQ(*p.frames.back().name, "outside");
    p.frames.pop_back();
    EXPECT_EQ(inside, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(names_inside, (std::vector<std::string>{"in fiber"}));
}

struct counted {
    int* live;
    explicit counted(int* l) : live(l) { ++*live; }
    counted(const counted& o) : live(o.live) { ++*live; }
    ~counted() { --*live; }
};

// Dropping a suspended fiber unwinds its frames on its own stack: what they
// hold is released, and the process stacks are as before.
TEST(Fiber, DroppingASuspendedFiberUnwindsIt) {
    int live = 0;
    bool after_yield = false;
    process_context& p = *current_process;
    const std::size_t values = p.frames.size();
    auto f = make([&] {
        counted a(&live);
        std::vector<counted> more(3, counted(&live));
        p.frames.push(nullptr, 0).result = make_null_pointer();
        fiber::yield();
        after_yield = true;
        return any();
    });
    fiber::resume(f);
    EXPECT_EQ(live, 4);
    f.reset();
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(after_yield);
    EXPECT_EQ(p.frames.size(), values);
    EXPECT_TRUE(p.fiber_stack.empty());

    // Also when dropped from inside another fiber, which then goes on.
    bool outer_done = false;
    auto outer = make([&] {
        auto inner = make([&] {
            counted b(&live);
            fiber::yield();
            return any();
        });
        fiber::resume(inner);
        inner.reset();
        fiber::yield();
        outer_done = true;
        return any();
    });
    fiber::resume(outer);
    EXPECT_EQ(live, 0);
    fiber::resume(outer);
    EXPECT_TRUE(outer_done);
}

int recurse(int n) {
    qx_impl::check_stack();
    if (n < 0) return 0;  // never: the limit ends it
    volatile char pad[256];
    pad[0] = static_cast<char>(n);
    return recurse(n + 1) + pad[0];
}

TEST(Fiber, DeepRecursionHitsTheStackLimit) {
    const std::uintptr_t outer_limit = qx_impl::stack_limit;
    auto f = make([]() -> any { return any::make<numeric>(numeric(recurse(0))); });
    EXPECT_EQ(error_of([&] { fiber::resume(f); }), "Runtime Error: Stack overflow.");
    EXPECT_EQ(qx_impl::stack_limit, outer_limit);
    // The same fiber limit does not apply to the resumer afterwards.
    EXPECT_NO_THROW(qx_impl::check_stack());
}

TEST(Fiber, ManyFibersComeAndGo) {
    int sum = 0;
    for (int i = 0; i < 200; ++i) {
        auto f = make([&sum, i] {
            fiber::yield();
            sum += i;
            return any();
        });
        fiber::resume(f);
        if (i % 2 == 0) fiber::resume(f);
    }
    EXPECT_EQ(sum, 9900);
}

}  // namespace

namespace {

using namespace qx;

// A script fiber: while it runs, its context's scopes go to the fiber's own
// stack; while it is suspended, the program sees its own stacks as they were.
TEST(ScriptFiber, ScopesAndReturnSlotsStayWithTheFiber) {
    std::shared_ptr<context_type> ctx = create_context({});
    instance_type& inst = *ctx->instance;
    struct sighting {
        bool external;
        std::size_t scopes;
        std::size_t values;
    };
    std::vector<sighting> seen;
    inst.scopes.add_var_no_return(
        "probe", any::make_protect<callable>(callable{[&](args_type&) {
                                                          seen.push_back({*inst.external_stack_slot != nullptr,
                                                                          inst.scopes.active().size(),
                                                                          current_process->frames.size()});
                                                          return any();
                                                      },
                                                      callable::plain}));
    std::istringstream in(
        "function body(n)\n"
        " block\n"
        "  var x = n\n"
        "  probe()\n"
        "  fiber.yield()\n"
        "  probe()\n"
        " end\n"
        " return n * 2\n"
        "end\n"
        "var f = fiber.create(body, 21)\n"
        "f.resume()\n"
        "probe()\n"
        "f.resume()\n"
        "probe()\n"
        "var r = f.return_value()\n");
    inst.compile(in);
    inst.interpret();
    ASSERT_EQ(seen.size(), 4u);
    // In the fiber: the call's scope and the block's, one return slot.
    for (int i : {0, 2}) {
        EXPECT_TRUE(seen[i].external) << i;
        EXPECT_EQ(seen[i].scopes, 2u) << i;
        EXPECT_EQ(seen[i].values, 1u) << i;
    }
    // Between and after the resumes: the program's own global scope alone.
    for (int i : {1, 3}) {
        EXPECT_FALSE(seen[i].external) << i;
        EXPECT_EQ(seen[i].scopes, 1u) << i;
        EXPECT_EQ(seen[i].values, 0u) << i;
    }
    EXPECT_EQ(inst.scopes.get_var("r").to_string(), "42");
    EXPECT_EQ(*inst.external_stack_slot, nullptr);
    collect_garbage(ctx);
}

// A fiber belongs to the interpreting thread: a worker that a wait started
// neither resumes one nor yields the fiber that waits for it, and the fiber is
// whole afterwards.
TEST(Fiber, WorkerNeverSwitchesAFiber) {
    // On a thread the waits would start, as those threads are marked.
    auto on_worker = [](const std::function<void()>& fn) {
        std::thread([&fn] {
            qx_impl::on_worker = true;
            fn();
        }).join();
    };
    std::shared_ptr<fiber_type> g = make([] {
        fiber::yield();
        return any::make<numeric>(numeric(2));
    });
    std::string resumed, yielded;
    std::shared_ptr<fiber_type> f = make([&] {
        on_worker([&] {
            resumed = error_of([&] { fiber::resume(g); });
            yielded = error_of([] { fiber::yield(); });
        });
        fiber::yield();
        return any::make<numeric>(numeric(1));
    });
    fiber::resume(f);
    EXPECT_EQ(resumed, "lang_error: Cannot resume a fiber outside the interpreting thread.");
    EXPECT_EQ(yielded, "lang_error: Cannot yield outside a fiber.");
    EXPECT_EQ(f->get_state(), fiber_suspended);
    EXPECT_EQ(g->get_state(), fiber_ready);
    fiber::resume(f);
    fiber::resume(g);
    fiber::resume(g);
    EXPECT_EQ(f->return_value().to_string() + g->return_value().to_string(), "12");
    EXPECT_TRUE(current_process->fiber_stack.empty());
}

}  // namespace

}  // namespace fiber_test
