// A program and every file it imported are released when its run ends, however
// the run ended (a task, a timeout, an interrupt, a fiber left suspended), and
// no test leaves a program behind. A context holds itself through its compiler
// and instance until it is released: one that is dropped instead stays for good,
// and the leak checker sees it only when no stale pool block points at it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "compiler/compiler.h"
#include "instance/assemble.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "runtime/context.h"
#include "support/error_of.h"
#include "type_ext/create_context.h"

namespace context_release_test {

namespace {

using namespace std::chrono_literals;

// Names the tests after which more programs were left unreleased than before
// them; the end of the test program fails if any is left then.
class program_count : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { before = qx::unreleased_contexts(); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (qx::unreleased_contexts() > before) grown += std::string(" ") + test.test_suite_name() + "." + test.name();
    }
    std::size_t before = 0;
    std::string grown;
};

program_count* const counting = [] {
    auto* listener = new program_count;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}();

class no_program_left : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_EQ(qx::unreleased_contexts(), 0u) << "programs dropped without collect_garbage, after:" << counting->grown;
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new no_program_left);

// Raises an interrupt on the process context in use once a file is being
// imported (its context exists beside the program's), as Ctrl+C does.
class interrupt_during_import {
public:
    explicit interrupt_during_import(std::size_t program_and_import) {
        raiser = std::thread([this, program_and_import] {
            while (!done.load() && qx::unreleased_contexts() < program_and_import) std::this_thread::sleep_for(1ms);
            if (!done.load()) qx::current_process->is_sigint_raised.store(true);
        });
    }
    ~interrupt_during_import() {
        done.store(true);
        raiser.join();
    }
    interrupt_during_import(const interrupt_during_import&) = delete;
    interrupt_during_import& operator=(const interrupt_during_import&) = delete;

private:
    std::atomic<bool> done{false};
    std::thread raiser;
};

class ContextRelease : public ::testing::Test {
protected:
    std::filesystem::path root;
    qx::process_context local;
    qx::process_context* saved = nullptr;

    void SetUp() override {
        std::string templ = ::testing::TempDir() + "qx_release_XXXXXX";
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        root = templ;
        std::ofstream(root / "pkg.qxp") << "package pkg\nvar answer = 42\nfunction twice(x)\n    return x * 2\nend\n";
        std::ofstream(root / "spin.qxp") << "package spin\nwhile true\nend\n";
        // An interrupt ends the run as the debugger ends it.
        local.import_path = root.string();
        local.sigint_handlers.push_front(
            [](void*) -> bool { throw qx::debugger_marker(qx::debugger_marker::interrupt); });
        saved = qx::current_process;
        qx::current_process = &local;
    }
    void TearDown() override {
        qx::current_process = saved;
        std::filesystem::remove_all(root);
    }

    std::string dir() const { return "\"" + root.string() + "\""; }

    // Runs text as a program and releases it: "ran", "interrupt" or the error
    // that ended the run; the files it imported, and the programs left unreleased.
    struct ending {
        std::string how;
        std::size_t imported = 0;
        std::size_t left = 0;
    };
    ending run(const std::string& text, bool interrupt) {
        const std::size_t before = qx::unreleased_contexts();
        std::shared_ptr<qx::context_type> ctx = qx::create_context({});
        ending e;
        {
            std::unique_ptr<interrupt_during_import> raise;
            if (interrupt) raise = std::make_unique<interrupt_during_import>(before + 2);
            try {
                std::istringstream in(text);
                ctx->instance->compile(in);
                ctx->instance->interpret();
                e.how = "ran";
            } catch (const qx::debugger_marker&) {
                e.how = "interrupt";
            } catch (const std::exception& error) {
                e.how = error.what();
            }
        }
        local.is_sigint_raised.store(false);
        e.imported = ctx->compiler->imported_contexts.size();
        qx::collect_garbage(ctx);
        e.left = qx::unreleased_contexts() - before;
        return e;
    }
};

TEST_F(ContextRelease, EveryWayARunEndsReleasesTheProgramAndItsImports) {
    const std::string task_importing = "function task(name)\n    return runtime.import(context, " + dir() +
                                       ", name)\nend\n";
    const struct {
        const char* name;
        std::string text;
        bool interrupt;
        const char* how;
    } cases[] = {
        {"import in a waited task", task_importing + "var ns = runtime.wait_for(10000, task, {\"pkg\"})\n", false,
         "ran"},
        {"waited task timed out while importing",
         task_importing + "try\n    runtime.wait_for(2000, task, {\"spin\"})\ncatch e\nend\n", false, "ran"},
        {"waited task interrupted while importing", task_importing + "runtime.wait_for(30000, task, {\"spin\"})\n",
         true, "interrupt"},
        {"import run in place by a wait, interrupted",
         "runtime.wait_for(30000, runtime.import, {context, " + dir() + ", \"spin\"})\n", true, "interrupt"},
        {"import line interrupted while the package runs", "import spin\n", true, "interrupt"},
        {"fiber left suspended holding an import",
         "function body()\n    var ns = runtime.import(context, " + dir() +
             ", \"pkg\")\n    fiber.yield()\n    return ns\nend\nvar f = fiber.create(body)\nf.resume()\n",
         false, "ran"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ending e = run(c.text, c.interrupt);
        EXPECT_EQ(e.how, c.how);
        EXPECT_EQ(e.imported, 1u);
        EXPECT_EQ(e.left, 0u);
    }
}

}  // namespace

}  // namespace context_release_test
