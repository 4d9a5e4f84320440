// Native modules seen from the host: loading by path, the ABI test and the
// refusals with their texts, the names a module publishes and calls into them,
// and what the module's own copy of the core shares with the host (the process
// context, the counter of list changes) and keeps for itself.
#include <link.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/dll.h"
#include "compiler/compiler.h"
#include "instance/extension.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/builtin_rules.h"
#include "quenscript/errors.h"
#include "quenscript/member_tables.h"
#include "quenscript/process.h"
#include "quenscript/sequence_iterators.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "runtime/name_space.h"
#include "runtime/type.h"
#include "type_ext/create_context.h"
#include "type_ext/registry.h"

namespace extension_test {

namespace {

using qx::any;
using qx::args_type;
using qx::callable;
using qx::numeric;
using ns_ptr = std::shared_ptr<qx::name_space>;

std::string module_path(const std::string& name) { return std::string(QX_TEST_MODULE_DIR) + "/" + name + ".qxe"; }

ns_ptr load(const std::string& name) { return std::make_shared<qx::extension>(module_path(name)); }

// The test module, loaded once for the tests that only read it.
const ns_ptr& test_module() {
    static const ns_ptr module = load("qx_test_module");
    return module;
}

const any& entry(const ns_ptr& ns, const std::string& name) { return ns->scope->get_var(name); }

any call(const any& fn, args_type args = {}) { return fn.const_val<callable>().func(args); }

any call(const std::string& name, args_type args = {}) { return call(entry(test_module(), name), std::move(args)); }

std::set<std::string> names_of(const qx::name_space& ns) {
    std::set<std::string> names;
    for (const auto& e : ns.scope->entries()) names.insert(std::string(e.first));
    return names;
}

// What leaves a load: "ok", or the error's type and text.
std::string load_outcome(const std::string& path) {
    try {
        std::make_shared<qx::extension>(path);
        return "ok";
    } catch (const qx::runtime_error& e) {
        return std::string("runtime_error: ") + e.what();
    } catch (const std::logic_error& e) {
        return std::string("logic_error: ") + e.what();
    }
}

// --- the ABI test and the refusals --------------------------------------------

TEST(ModuleAbi, AcceptsPositiveNumbersStartingWith2510) {
    const struct {
        std::int32_t abi;
        bool accepted;
    } cases[] = {
        {251002, true},     {251003, true},  {2510, true},    {2510999, true},     {25100, true},
        {250900, false},    {251, false},    {2511002, false}, {0, false},         {-251002, false},
        {-2510, false},     {INT32_MIN, false}, {INT32_MAX, false}, {2509999, false}, {25109999, true},
    };
    for (const auto& c : cases) EXPECT_EQ(qx::extension::abi_compatible(c.abi), c.accepted) << c.abi;
}

TEST(ModuleLoad, RefusalsAreClearErrors) {
    const std::filesystem::path text_file =
        std::filesystem::temp_directory_path() / ("qx_not_a_module_" + std::to_string(getpid()) + ".qxe");
    // Longer than an ELF header, so the loader reads it as one and refuses it.
    std::ofstream(text_file) << "# Not a library: a text file that only carries the name of a module.\n";
    const std::size_t handles_before = qx::extension::gc.size();
    const struct {
        std::string path;
        std::string outcome;  // the start of it
    } cases[] = {
        {module_path("qx_test_abi_old"),
         "runtime_error: Runtime Error: Incompatible Quenvar Script Extension.(Target: 250900, Current: 251002)"},
        {module_path("qx_test_no_entry"), "runtime_error: Runtime Error: Broken Quenvar Script Extension."},
        {text_file.string(), "logic_error: " + text_file.string() + ": "},
        {module_path("qx_no_such_module"), "logic_error: " + module_path("qx_no_such_module") + ": "},
    };
    for (const auto& c : cases) {
        const std::string got = load_outcome(c.path);
        EXPECT_EQ(got.substr(0, c.outcome.size()), c.outcome) << got;
    }
    // The system's own texts, as the loader gives them.
    EXPECT_NE(load_outcome(text_file.string()).find("invalid ELF header"), std::string::npos);
    EXPECT_NE(load_outcome(module_path("qx_no_such_module")).find("No such file"), std::string::npos);
    std::filesystem::remove(text_file);
    // The two libraries refused after loading stay loaded and registered.
    EXPECT_EQ(qx::extension::gc.size(), handles_before + 2);
}

TEST(ModuleLoad, ALibraryWithoutTheAbiExportShowsTargetZero) {
    // A library that is no module: the C++ runtime the program already uses.
    std::string runtime;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("libstdc++.so") == std::string::npos) return 0;
            *static_cast<std::string*>(found) = name;
            return 1;
        },
        &runtime);
    ASSERT_FALSE(runtime.empty());
    EXPECT_EQ(load_outcome(runtime),
              "runtime_error: Runtime Error: Incompatible Quenvar Script Extension.(Target: 0, Current: 251002)");
}

TEST(ModuleLoad, AnUnopenedHandleRefusesLookups) {
    qv::dll none;
    try {
        none.symbol("__QX_EXTENSION_MAIN__");
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Used an unopened file.");
    }
}

// --- what the module publishes ------------------------------------------------

TEST(ModuleLoad, PublishesItsNamesInEveryForm) {
    const ns_ptr& m = test_module();
    EXPECT_EQ(names_of(*m), (std::set<std::string>{"add", "answer", "context_report", "counter", "drop_first", "fail",
                                                    "fail_runtime", "flag", "flip", "greeting", "list_changes_seen",
                                                    "nested", "on_worker", "on_worker_marked", "own_core", "small",
                                                    "step", "third", "until_stopped"}));
    EXPECT_EQ(entry(m, "answer").to_string(), "42");
    EXPECT_EQ(entry(m, "answer").content->protect_level, 2);
    EXPECT_EQ(entry(m, "add").content->protect_level, 1);
    EXPECT_EQ(call("add", {any::make<numeric>(2), any::make<numeric>(40)}).to_string(), "42");

    const any& nested = entry(m, "nested");
    ASSERT_TRUE(nested.is<ns_ptr>());
    EXPECT_EQ(names_of(*nested.const_val<ns_ptr>()), std::set<std::string>{"hello"});
    EXPECT_EQ(call(entry(nested.const_val<ns_ptr>(), "hello")).to_string(), "hello from the module");
}

TEST(ModuleLoad, ATypeValueMakesValuesWithTheModulesMembers) {
    const any& type = entry(test_module(), "counter");
    ASSERT_TRUE(type.is<qx::type_t>());
    const qx::type_t& t = type.const_val<qx::type_t>();
    any c = t.constructor();
    EXPECT_EQ(c.content->data->get_ext().get(), t.extension.get());
    EXPECT_EQ(names_of(*t.extension), (std::set<std::string>{"bump", "count"}));
    call(entry(t.extension, "bump"), {c});
    call(entry(t.extension, "bump"), {c});
    EXPECT_EQ(call(entry(t.extension, "count"), {c}).to_string(), "2");
    EXPECT_EQ(c.to_string(), "counter 2");
}

TEST(ModuleLoad, AStringMadeByTheModuleAnswersWithTheModulesLibrary) {
    any s = call("greeting");
    ASSERT_TRUE(s.is<std::string>());
    // The module's holder, so the module's string table, which its entry filled.
    const ns_ptr& members = s.content->data->get_ext();
    EXPECT_NE(members.get(), qx_impl::string_ext.get());
    EXPECT_EQ(call(entry(members, "to_upper"), {s}).to_string(), "HELLO, HOST");
    EXPECT_EQ(call(entry(members, "size"), {s}).to_string(), "11");
}

TEST(ModuleLoad, ASecondLoadSharesTheRootsValues) {
    const ns_ptr again = load("qx_test_module");
    EXPECT_NE(again.get(), test_module().get());
    EXPECT_EQ(names_of(*again), names_of(*test_module()));
    for (const std::string& name : names_of(*again))
        EXPECT_EQ(entry(again, name).content, entry(test_module(), name).content) << name;
}

TEST(ModuleLoad, HandlesAreFreedWithoutUnloading) {
    const ns_ptr m = load("qx_test_module");
    EXPECT_FALSE(qx::extension::gc.empty());
    qx::extension::release_handles();
    EXPECT_TRUE(qx::extension::gc.empty());
    EXPECT_EQ(call(entry(m, "add"), {any::make<numeric>(1), any::make<numeric>(2)}).to_string(), "3");
}

// --- the module works on the host's process context ----------------------------

TEST(ModuleContext, TheModuleKeepsItsOwnCoreButUsesTheHostsContext) {
    EXPECT_EQ(call("own_core").to_string(), "true");

    qx::process_context& host = *qx::current_process;
    const std::int32_t precision = host.output_precision;
    host.output_precision = 3;
    const std::string at3 = call("third").to_string();
    host.output_precision = 12;
    const std::string at12 = call("third").to_string();
    host.output_precision = precision;
    EXPECT_EQ(at3, "0.333");
    EXPECT_EQ(at12, "0.333333333333");
}

// Answers the exit and interrupt chains only while armed, so it can stay in the
// host's chains for the rest of the process.
int chain_calls = 0;
bool chains_armed = false;

TEST(ModuleContext, TheModuleReadsTheHostsChainsAndStacks) {
    qx::process_context& host = *qx::current_process;
    static const bool installed = [&host] {
        auto answer = [](void*) {
            if (!chains_armed) return false;
            ++chain_calls;
            return true;
        };
        host.on_exit_handlers.push_front(answer);
        host.sigint_handlers.push_front(answer);
        return true;
    }();
    ASSERT_TRUE(installed);

    const std::size_t values = host.frames.size();
    const std::size_t fibers = host.fiber_stack.size();
    host.frames.push(nullptr, 0).result = any::make<numeric>(1);
    host.fiber_stack.push_back(nullptr);
    host.pending_exception = std::make_exception_ptr(std::runtime_error("pending"));
    chains_armed = true;
    chain_calls = 0;
    const std::string report = call("context_report").to_string();
    chains_armed = false;
    host.pending_exception = nullptr;
    host.fiber_stack.pop_back();
    host.frames.pop_back();

    EXPECT_EQ(report, "values=" + std::to_string(values + 1) + " fibers=" + std::to_string(fibers + 1) +
                          " exit=1 sigint=1 pending=1 precision=" + std::to_string(host.output_precision));
    EXPECT_EQ(chain_calls, 2);
}

// Errors raised in the module's native calls go to the host's handlers.
void host_lang_handler(const qx::lang_error& e) { throw std::runtime_error("host saw script error: " + e.message); }
void host_std_handler(const std::exception& e) { throw std::runtime_error(std::string("host saw: ") + e.what()); }

TEST(ModuleContext, NativeErrorsReachTheHostsHandlers) {
    qx::process_context& host = *qx::current_process;
    const auto lang = host.lang_error_handler;
    const auto std_handler = host.std_exception_handler;
    host.lang_error_handler = host_lang_handler;
    host.std_exception_handler = host_std_handler;
    std::string texts[2];
    try {
        call("fail", {any::make<std::string>("boom")});
    } catch (const std::exception& e) {
        texts[0] = e.what();
    }
    try {
        call("fail_runtime");
    } catch (const std::exception& e) {
        texts[1] = e.what();
    }
    host.lang_error_handler = lang;
    host.std_exception_handler = std_handler;
    EXPECT_EQ(texts[0], "host saw script error: boom");
    EXPECT_EQ(texts[1], "host saw: Runtime Error: refused by the module");

    // With the default handlers: a script error stays one, anything else is forwarded.
    try {
        call("fail", {any::make<std::string>("again")});
        ADD_FAILURE() << "no error";
    } catch (const qx::lang_error& e) {
        EXPECT_EQ(e.message, "again");
    }
    try {
        call("fail_runtime");
        ADD_FAILURE() << "no error";
    } catch (const qx::forward_exception& e) {
        EXPECT_STREQ(e.what(), "Runtime Error: refused by the module");
    }
}

TEST(ModuleContext, ListChangesInTheModuleReachTheHostsCounter) {
    any l = any::make<qx::list_type>();
    l.val<qx::list_type>().push_back(any::make<numeric>(1));
    l.val<qx::list_type>().push_back(any::make<numeric>(2));
    const std::uint64_t before = qx::list_changes.load();
    call("drop_first", {l});
    EXPECT_GT(qx::list_changes.load(), before);
    EXPECT_EQ(l.const_val<qx::list_type>().size(), 1u);
    EXPECT_EQ(call("list_changes_seen").to_string(), std::to_string(qx::list_change_count()));
    EXPECT_EQ(qx::list_change_counter, &qx::list_changes);
}

// Booleans and small numbers cross the boundary on shared holders of either
// side: a write on either side gives only the record written a holder of its own.
TEST(ModuleValues, SharedScalarsAreWrittenOnlyThroughTheirRecord) {
    // The host's shared holders, written by the module.
    any n = any::make<numeric>(4), n_alias = n, other = any::make<numeric>(4);
    call("step", {n});
    EXPECT_EQ(n_alias.to_string(), "5");
    EXPECT_EQ(other.to_string(), "4");
    EXPECT_EQ(any::make<numeric>(4).to_string(), "4");
    any f = any::make<bool>(false), f_alias = f;
    call("flip", {f});
    EXPECT_EQ(f_alias.to_string(), "true");
    EXPECT_EQ(any::make<bool>(false).to_string(), "false");

    // The module's shared holders, written by the host: in place, by "=" and by a store.
    any m = call("small", {any::make<numeric>(1003)}), m_alias = m;
    ASSERT_EQ(m.to_string(), "3");
    EXPECT_NE(m.content->data, any::make<numeric>(3).content->data);  // the module's own
    m.val<numeric>() = numeric(9);
    EXPECT_EQ(m_alias.to_string(), "9");
    EXPECT_EQ(call("small", {any::make<numeric>(3)}).to_string(), "3");
    any l = any::make<numeric>(7);
    l.unsafe_assign<numeric>(call("small", {any::make<numeric>(2)}));
    l.unsafe_store<numeric>(numeric(6));
    EXPECT_EQ(l.to_string(), "6");
    EXPECT_EQ(call("small", {any::make<numeric>(2)}).to_string(), "2");
    any t = call("flag");
    t.val<bool>() = false;
    EXPECT_EQ(call("flag").to_string(), "true");
    // The module steps its own shared value too.
    any s = call("small", {any::make<numeric>(10)});
    call("step", {s});
    EXPECT_EQ(s.to_string(), "11");
    EXPECT_EQ(call("small", {any::make<numeric>(10)}).to_string(), "10");
}

// Host worker threads calling into the module while the main thread does: the
// module's pools serve only the thread that loaded it, the others take the heap.
TEST(ModuleContext, WorkerThreadsCallTheModuleBesideTheMainThread) {
    const any& add = entry(test_module(), "add");
    const any& greeting = entry(test_module(), "greeting");
    auto work = [&add, &greeting](std::int64_t base, std::int64_t* sum) {
        for (std::int64_t i = 0; i < 2000; ++i) {
            any r = call(add, {any::make<numeric>(base), any::make<numeric>(i)});
            *sum += r.const_val<numeric>().as_integer();
            any s = call(greeting);
            *sum += static_cast<std::int64_t>(s.const_val<std::string>().size());
        }
    };
    std::int64_t sums[3] = {0, 0, 0};
    std::thread a(work, 1, &sums[0]);
    std::thread b(work, 2, &sums[1]);
    work(3, &sums[2]);
    a.join();
    b.join();
    const std::int64_t common = 2000 * 1999 / 2 + 2000 * 11;
    EXPECT_EQ(sums[0], common + 2000 * 1);
    EXPECT_EQ(sums[1], common + 2000 * 2);
    EXPECT_EQ(sums[2], common + 2000 * 3);
}

// --- from a script ----------------------------------------------------------------

// Runs text with the test module bound to m; the value of the script's global result.
std::string run_with_module(const std::string& text) {
    std::shared_ptr<qx::context_type> ctx = qx::create_context({});
    ctx->compiler->names.declare("m");
    ctx->instance->scopes.add_var_no_return("m", qx::make_namespace(test_module()));
    std::string out;
    try {
        std::istringstream in(text);
        ctx->instance->compile(in);
        ctx->instance->interpret();
        out = ctx->instance->scopes.get_var("result").to_string();
    } catch (const std::exception& e) {
        out = std::string("error: ") + e.what();
    }
    qx::collect_garbage(ctx);
    return out;
}

TEST(ModuleScript, ScriptsUseTheModulesNames) {
    const struct {
        const char* script;
        const char* result;
    } cases[] = {
        {"var result = m.add(m.answer, 1)\n", "43"},
        {"var result = m.nested.hello()\n", "hello from the module"},
        {"var result = m.greeting().to_upper() + \" \" + m.greeting().size\n", "HELLO, HOST 11"},
        {"var c = new m.counter\nc.bump()\nc.bump()\nvar result = c.count\n", "2"},
        {"var result = \"none\"\ntry\n    m.fail(\"boom\")\ncatch err\n    result = err.what\nend\n", "boom"},
        // A module destroying an element of the script's list: the script's
        // iterator on it is refused, never read.
        {"var l = {1, 2, 3}.to_list()\nvar it = l.begin\nvar first = it.data\nm.drop_first(l)\n"
         "var result = \"none\"\ntry\n    result = it.data\ncatch err\n    result = err.what\nend\n",
         "Out of range."},
    };
    for (const auto& c : cases) EXPECT_EQ(run_with_module(c.script), c.result) << c.script;
}

}  // namespace

}  // namespace extension_test
