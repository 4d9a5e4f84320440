// Values that hold each other in a cycle: freed when the program that made them
// is released, their finalizers run first, and nothing still reachable is touched.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cycles.h"
#include "quenscript/value.h"
#include "runtime/structure.h"

namespace cycles_test {

namespace {

using namespace qx;

// A compiled program with a native counter of finalizer calls.
class program {
public:
    int finalized = 0;

    explicit program(const std::string& text) : ctx(create_context({})) {
        ctx->instance->scopes.add_var_no_return(
            "count_finalize", any::make_protect<callable>(callable{[this](args_type&) {
                                                                       ++finalized;
                                                                       return any();
                                                                   },
                                                                   callable::plain}));
        ctx->instance->scopes.add_var_no_return(
            "collect_now", any::make_protect<callable>(callable{[](args_type&) {
                                                                    return any::make<numeric>(static_cast<std::int64_t>(
                                                                        qx_impl::collect_cycles()));
                                                                },
                                                                callable::plain}));
        std::istringstream in(text);
        ctx->instance->compile(in);
    }
    ~program() { release(); }

    void run() { ctx->instance->interpret(); }
    void release() {
        if (ctx) collect_garbage(ctx);
    }
    any get(const char* name) { return ctx->instance->scopes.get_var(name); }

private:
    std::shared_ptr<context_type> ctx;
};

// The finalizer reaches the counter through a member: when a cycle is freed at
// the end of a program, the program's global names are gone already.
const char* const finalizing_node =
    "struct node\n"
    " var next = null\n"
    " var counter = count_finalize\n"
    " function finalize()\n"
    "  counter()\n"
    " end\n"
    "end\n";

// The process-wide values that the first program creates are not counted.
class Cycles : public ::testing::Test {
protected:
    void SetUp() override { program warm_up(""); }
};

TEST_F(Cycles, FreedWhenTheProgramIsReleased) {
    struct row {
        const char* name;
        const char* text;
        int finalizers;
    };
    const row rows[] = {
        {"swap into an element", "var a = {1, 2}\nswap(a, a[0])\n", 0},
        {"element linked to its array", "var a = {1, 2}\na[0] := a\n", 0},
        {"map value linked to its map", "var m = new hash_map\nm[1] := m\n", 0},
        {"pointer to itself", "var p = null\np := &p\n", 0},
        {"member linked to its instance", "var n = new node\nn.next := n\n", 1},
        {"two instances", "var m = new node\nvar k = new node\nm.next := k\nk.next := m\n", 2},
        // The array literal holds a copy of n: two instances.
        {"through an array member", "var n = new node\nn.next := {1, n}\n", 2},
        {"namespace member linked to it", "namespace ns\n var me = 0\nend\nns.me := ns\n", 0},
    };
    for (const row& r : rows) {
        const std::size_t before = qx_impl::tracked_count();
        program p(std::string(finalizing_node) + r.text);
        p.run();
        EXPECT_GT(qx_impl::tracked_count(), before) << r.name;
        p.release();
        EXPECT_EQ(qx_impl::tracked_count(), before) << r.name;
        EXPECT_EQ(p.finalized, r.finalizers) << r.name;
    }
}

TEST_F(Cycles, RepeatedRunsDoNotGrow) {
    const std::size_t before = qx_impl::tracked_count();
    for (int i = 0; i < 50; ++i) {
        program p(std::string(finalizing_node) + "var n = new node\nn.next := {n, {n}}\nvar a = {1}\na[0] := a\n");
        p.run();
    }
    EXPECT_EQ(qx_impl::tracked_count(), before);
}

TEST_F(Cycles, ReachableValuesAreLeftAlone) {
    program p(std::string(finalizing_node) +
              "var n = new node\nn.next := n\nvar a = {1, 2}\na[0] := a\nvar keep = {0}\nkeep[0] := a\n");
    p.run();
    // While the program holds them, a collection finds nothing to free.
    EXPECT_EQ(qx_impl::collect_cycles(), 0u);
    EXPECT_EQ(p.finalized, 0);
    EXPECT_EQ(p.get("n").const_val<structure>().name, "node");
    EXPECT_EQ(p.get("keep").const_val<array_type>()[0].content, p.get("a").content);
    EXPECT_EQ(p.get("a").const_val<array_type>().size(), 2u);

    // A cycle held only by a native handle is alive too.
    any held = any::make<array_type>(array_type{any::make<numeric>(std::int64_t{1})});
    held.val<array_type>()[0] = held;
    EXPECT_EQ(qx_impl::collect_cycles(), 0u);
    EXPECT_EQ(held.unsafe_val<array_type>()[0].content, held.content);
    held.val<array_type>().clear();  // the test breaks its own cycle
}

// A finalizer that stores what it can reach keeps it: the collector looks again
// after finalizers ran, before it lets anything go.
TEST_F(Cycles, WhatAFinalizerKeepsStaysWhole) {
    program p(
        "var saved = null\n"
        "struct node\n"
        " var next = null\n"
        " var data = {7, 8}\n"
        " function finalize()\n"
        "  saved := data\n"
        " end\n"
        "end\n"
        "var n = new node\nn.next := n\nn := null\n");
    p.run();
    qx_impl::collect_cycles();
    EXPECT_EQ(p.get("saved").to_string(), "{7, 8}");
}

// A fiber holds values (its arguments, its scopes, its result) and a suspended
// one holds frames on its own stack. When only a cycle through those values
// reaches it, it is collected like any other value: a suspended body is unwound,
// so what its frames hold goes and finalizers run, and its stack is unmapped.
const char* const fiber_guard =
    "var lines_after_yield = {0}\n"
    "struct guard\n"
    " var counter = count_finalize\n"
    " function finalize()\n"
    "  counter()\n"
    " end\n"
    "end\n"
    "struct owner\n"
    " var f = null\n"
    " function body()\n"
    "  var g = new guard\n"
    "  fiber.yield()\n"
    "  lines_after_yield[0] += 1\n"
    " end\n"
    "end\n"
    "function body(box)\n"
    " var g = new guard\n"
    " fiber.yield()\n"
    " lines_after_yield[0] += 1\n"
    "end\n"
    "function returns(box)\n"
    " var g = new guard\n"
    " return box\n"
    "end\n";

TEST_F(Cycles, FibersHeldOnlyByACycleAreCollected) {
    struct row {
        const char* name;
        const char* text;
        int finalizers;
    };
    const row rows[] = {
        {"suspended, through its argument",
         "block\n var box = {0}\n var f = fiber.create(body, box)\n box[0] := f\n f.resume()\nend\n", 1},
        {"suspended, through its bound object",
         "block\n var o = new owner\n o.f := fiber.create(o.body)\n o.f.resume()\nend\n", 1},
        {"never resumed", "block\n var box = {0}\n var f = fiber.create(body, box)\n box[0] := f\nend\n", 0},
        {"finished, through its result",
         "block\n var box = {0}\n var f = fiber.create(returns, box)\n box[0] := f\n f.resume()\nend\n", 1},
        {"two suspended fibers holding each other",
         "block\n var a = {0}\n var b = {0}\n var f = fiber.create(body, a)\n var g = fiber.create(body, b)\n"
         " a[0] := g\n b[0] := f\n f.resume()\n g.resume()\nend\n",
         2},
    };
    for (const row& r : rows) {
        const std::size_t before = qx_impl::tracked_count();
        program p(std::string(fiber_guard) + r.text + "var collected = collect_now()\n");
        p.run();
        EXPECT_GT(p.get("collected").const_val<numeric>().as_integer(), 0) << r.name;
        // The frames were unwound, not resumed; their guards' finalizers ran.
        EXPECT_EQ(p.finalized, r.finalizers) << r.name;
        EXPECT_EQ(p.get("lines_after_yield").to_string(), "{0}") << r.name;
        p.release();
        EXPECT_EQ(qx_impl::tracked_count(), before) << r.name;
    }
}

// At the end of a program, a suspended fiber that only a cycle holds is
// unwound with the rest.
TEST_F(Cycles, ASuspendedFiberInACycleIsUnwoundAtTheEnd) {
    const std::size_t before = qx_impl::tracked_count();
    program p(std::string(fiber_guard) + "var box = {0}\nvar f = fiber.create(body, box)\nbox[0] := f\nf.resume()\n");
    p.run();
    EXPECT_EQ(p.finalized, 0);
    p.release();
    EXPECT_EQ(p.finalized, 1);
    EXPECT_EQ(qx_impl::tracked_count(), before);
}

// A fiber that the program still reaches, or that runs, is left alone.
TEST_F(Cycles, FibersInUseAreLeftAlone) {
    program p(std::string(fiber_guard) +
              "var box = {0}\nvar kept = fiber.create(body, box)\nbox[0] := kept\nkept.resume()\n"
              "function collecting(me)\n"
              " var found = collect_now()\n"
              " fiber.yield()\n"
              " return found\n"
              "end\n"
              "var found_while_running = -1\n"
              "block\n"
              " var own = {0}\n"
              " var running = fiber.create(collecting, own)\n"
              " own[0] := running\n"
              " running.resume()\n"
              " running.resume()\n"
              " found_while_running = running.return_value()\n"
              "end\n"
              "var found = collect_now()\n"
              "kept.resume()\n");
    p.run();
    EXPECT_EQ(p.get("found_while_running").to_string(), "0");
    EXPECT_EQ(p.get("found").to_string(), "0");
    EXPECT_EQ(p.finalized, 1);  // kept's guard, when its body ended
    EXPECT_EQ(p.get("lines_after_yield").to_string(), "{1}");
}

// Fibers dropped in cycles are collected while the program runs, before their
// machine stacks exhaust the address space: their guards are finalized long
// before the program ends.
TEST_F(Cycles, FibersDroppedInCyclesAreCollectedDuringTheRun) {
    program p(std::string(fiber_guard) +
              "var i = 0\n"
              "while i < 200\n"
              " var box = {0}\n"
              " var f = fiber.create(body, box)\n"
              " box[0] := f\n"
              " f.resume()\n"
              " i += 1\n"
              "end\n");
    p.run();
    EXPECT_GE(p.finalized, 100);
    p.release();
    EXPECT_EQ(p.finalized, 200);
}

}  // namespace

}  // namespace cycles_test
