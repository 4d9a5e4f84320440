// Garbage collection: the registries filled by compiling and emptied by a
// collection, the teardown of a context, the safe order, and the exit handlers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "codegen/method.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "lexer/tokens.h"
#include "quenscript/cycles.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "quenscript/value_types.h"
#include "statement/statement.h"

namespace gc_test {

namespace {

using qx::any;

// Compiles the text in a fresh context but does not run it, so a test that needs the script's
// values calls interpret() on the returned context's instance. The source is read through a
// stream, so a program of several lines is passed as one string with newlines.
std::shared_ptr<qx::context_type> compiled(const std::string& text) {
    auto ctx = qx::create_context({});
    std::istringstream in(text);
    ctx->instance->compile(in);
    return ctx;
}

// The three registries are static and so shared by all tests in the process; anything a test
// leaves in them is still there for the next one.
bool registries_empty() {
    return qx::statement_base::gc.empty() && qx::method_base::gc.empty() && qx::token_base::gc.empty();
}

TEST(GarbageCollection, EmptiesTheRegistries) {
    auto ctx = compiled("var a = 1\nvar b = {a, 2}\nb = a\n");
    ctx->instance->interpret();
    EXPECT_FALSE(qx::statement_base::gc.empty());
    EXPECT_FALSE(qx::method_base::gc.empty());
    EXPECT_FALSE(qx::token_base::gc.empty());
    qx::collect_garbage();
    EXPECT_TRUE(registries_empty());
    qx::collect_garbage();  // nothing left to free
    EXPECT_TRUE(registries_empty());
    // The collections above were not given ctx, so the context is still alive and is released
    // separately.
    qx::release_context(ctx);
}

TEST(GarbageCollection, ContextTeardownCutsEveryCycle) {
    auto ctx = compiled("var a = {1, 2}\nlink b = a\n");
    ctx->instance->interpret();
    // Weak pointers observe the three objects without keeping them alive. They have to be taken
    // now, because ctx is null after the collection and the members can no longer be reached
    // through it.
    std::weak_ptr<qx::context_type> weak_ctx = ctx;
    std::weak_ptr<qx::instance_type> weak_instance = ctx->instance;
    std::weak_ptr<qx::compiler_type> weak_compiler = ctx->compiler;
    // A deliberate second owner: it carries the instance past the teardown so that its scopes and
    // context pointer can be looked at afterwards.
    std::shared_ptr<qx::instance_type> kept = ctx->instance;

    qx::collect_garbage(ctx);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_TRUE(registries_empty());
    EXPECT_TRUE(weak_ctx.expired());
    EXPECT_TRUE(weak_compiler.expired());
    // An instance still shared elsewhere is left without scopes and context.
    EXPECT_FALSE(weak_instance.expired());
    EXPECT_TRUE(kept->scopes.own_stack().empty());
    EXPECT_EQ(kept->context, nullptr);
    // With the last strong reference gone the instance must expire; if it did not, a cycle through
    // it would still be holding it.
    kept.reset();
    EXPECT_TRUE(weak_instance.expired());
}

TEST(GarbageCollection, NullContextStillClearsTheCallStacks) {
    // The frame is given the address of this string, so it is static and outlives the frame.
    static const std::string name = "function f()";
    qx::current_process->frames.push(&name, 0).result = any::make<qx::numeric>(qx::numeric(1));
    std::shared_ptr<qx::context_type> none;
    auto ctx = compiled("var a = 1\n");
    // The argument is a null pointer, not ctx: the pushed frame and the registries filled by
    // compiling ctx are cleared all the same, while ctx itself stays alive until it is released
    // below.
    qx::collect_garbage(none);
    EXPECT_TRUE(qx::current_process->frames.empty());
    EXPECT_TRUE(registries_empty());
    qx::release_context(ctx);
}

// Records what still exists when a value held by a script goes.
struct probe {
    std::size_t* statements_seen;
    // Each write replaces the previous one, so the counter ends up with the registry size at the
    // last destruction. The counter must outlive every copy of the probe.
    ~probe() { *statements_seen = qx::statement_base::gc.size(); }
};

TEST(GarbageCollection, ValuesGoBeforeTheStatements) {
    std::size_t seen = 0;
    auto ctx = compiled("var a = 1\n");
    // The temporary probe copied into make_shared is destroyed at the end of this statement and
    // already writes to seen. The shared copy, held by the script variable p, writes again when
    // the scopes let go of it, and that later value is the one the test is after.
    ctx->instance->scopes.add_var("p", any::make<std::shared_ptr<probe>>(std::make_shared<probe>(probe{&seen})));
    qx::collect_garbage(ctx);
    // Had the statements been freed first, the last probe would have stored 0.
    EXPECT_GT(seen, 0u);
    EXPECT_TRUE(registries_empty());
}

TEST(GarbageCollection, FailingCompileLeavesNothingBehindOnceCollected) {
    auto ctx = compiled("var a = 1\n");
    // The first line is valid and the second has nothing after the equals sign, so the error comes
    // in a text that also holds good code. The context from the earlier compile is still owned
    // here and can be collected.
    std::istringstream in("var b = 2\nvar (c, d) = \n");
    EXPECT_THROW(ctx->instance->compile(in), std::exception);
    qx::collect_garbage(ctx);
    EXPECT_TRUE(registries_empty());
}

// Releasing a program is linear in what it holds: one collection of cycles for
// the program and every file it imported, not one per file.
TEST(GarbageCollection, ReleaseLooksAtEachValueOnceHoweverManyFilesWereImported) {
    std::string templ = ::testing::TempDir() + "qx_gc_XXXXXX";
    // mkdtemp replaces the X characters in place, which is why it gets the string's own writable
    // buffer and root is built only afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    const std::filesystem::path root = templ;
    constexpr int files = 60;
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the script imports them. For example, f0.qx holds var x = {0}.
    for (int i = 0; i < files; ++i) std::ofstream(root / ("f" + std::to_string(i) + ".qx")) << "var x = {" << i << "}\n";
    auto ctx = compiled("var i = 0\nwhile i < " + std::to_string(files) + "\n    context.source_import(\"" +
                        root.string() + "/f\" + to_string(i) + \".qx\")\n    i += 1\nend\n");
    ctx->instance->interpret();
    // Guards the measurement below: with fewer imported contexts the bound would say little about
    // the cost per file.
    ASSERT_EQ(ctx->compiler->imported_contexts.size(), std::size_t{files});
    const std::size_t held = qx_impl::tracked_count();
    // The visit count keeps running, so only its growth across the release is compared with the
    // number of values tracked just before it.
    const std::size_t before = qx_impl::visited_count();
    qx::release_context(ctx);
    EXPECT_LE(qx_impl::visited_count() - before, held);
    qx::collect_garbage();
    std::filesystem::remove_all(root);
}

// While a worker runs the pools step aside, and payloads are listed and let go
// under a lock instead of in place: the list stays whole whichever way each
// payload came and went, and a cycle made either way is found and freed.
TEST(GarbageCollection, PayloadsListedEitherWayStayListed) {
    // Raises the thread counter for as long as it lives, which imitates a running worker without
    // starting a thread. Copying is deleted because a copy would subtract one it never added.
    struct worker_running {
        worker_running() { qx::global_thread_counter.fetch_add(1); }
        ~worker_running() { qx::global_thread_counter.fetch_sub(1); }
        worker_running(const worker_running&) = delete;
        worker_running& operator=(const worker_running&) = delete;
    };
    struct way {
        bool made_aside;
        bool dropped_aside;
    };
    const way ways[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    qx_impl::collect_cycles();  // what earlier tests left
    for (const way& w : ways) {
        const std::size_t before = qx_impl::tracked_count();
        any a, b, lone;
        {
            // The optional is filled only when the flag asks for it, and its destructor lowers the
            // counter again at the end of the block.
            std::optional<worker_running> aside;
            if (w.made_aside) aside.emplace();
            a = any::make<qx::pointer>(qx::pointer{});
            lone = any::make<qx::pointer>(qx::pointer{a});
            b = any::make<qx::pointer>(qx::pointer{a});
            // Closes the cycle: b already points to a, and now a points to b. lone points into the
            // cycle, but nothing points to lone.
            a.val<qx::pointer>().target = b;
        }
        EXPECT_EQ(qx_impl::tracked_count(), before + 3);
        {
            std::optional<worker_running> aside;
            if (w.dropped_aside) aside.emplace();
            // Nothing else refers to lone, so its payload goes at once and the count falls from
            // before + 3 to before + 2.
            lone.recycle();
            EXPECT_EQ(qx_impl::tracked_count(), before + 2);
            a.recycle();
            b.recycle();
            // No collection while the pools step aside.
            if (w.dropped_aside) {
                EXPECT_EQ(qx_impl::collect_cycles(), 0u);
            }
        }
        // Dropping a and b removed only the handles; the two payloads still hold each other. The
        // counter is down again here, so the collection can run and frees exactly these two.
        EXPECT_EQ(qx_impl::tracked_count(), before + 2);
        EXPECT_EQ(qx_impl::collect_cycles(), 2u);
        EXPECT_EQ(qx_impl::tracked_count(), before);
    }
}

using ExitHandlerDeathTest = ::testing::Test;

// EXPECT_EXIT runs its block in a child process, so the exit does not end the test program. If
// poll_event returned instead of exiting, the block would finish normally and the test would fail.
TEST_F(ExitHandlerDeathTest, InterruptWithoutArgumentEndsWithZero) {
    EXPECT_EXIT(
        {
            auto ctx = compiled("var a = 1\n");
            qx::current_process->is_sigint_raised = true;
            qx::current_process->poll_event();
        },
        ::testing::ExitedWithCode(0), "");
}

// The handlers receive the address of the code, and the process has to end with that same number,
// here 3.
TEST_F(ExitHandlerDeathTest, ExitRequestEndsWithItsCode) {
    EXPECT_EXIT(
        {
            auto ctx = compiled("var a = 1\n");
            std::int32_t code = 3;
            qx::current_process->on_exit_handlers.run(&code);
        },
        ::testing::ExitedWithCode(3), "");
}

// The exit happens on the worker while the main thread is waiting in join() and still owns the
// context.
TEST_F(ExitHandlerDeathTest, ExitFromAWorkerThreadFreesNothing) {
    EXPECT_EXIT(
        {
            auto ctx = compiled("var a = 1\n");
            std::thread worker([] {
                std::int32_t code = 4;
                qx::current_process->on_exit_handlers.run(&code);
            });
            worker.join();
        },
        ::testing::ExitedWithCode(4), "");
}

}  // namespace

}  // namespace gc_test
