// Library registration and the system namespace, called through the namespaces
// as scripts reach them.
#include <ftw.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "runtime/type.h"
#include "type_ext/path_info.h"
#include "type_ext/registry.h"

namespace system_lib_test {

namespace {

using qx::any;
using qx::numeric;
using ns_ptr = std::shared_ptr<qx::name_space>;
using qx_impl::path_qx_ext::path_info;

// Fills the namespaces before handing one back, so a test works alone or in any order. Filling
// again is harmless, as ASecondFillAddsNothing checks. The result is the caller's own reference,
// so pass a handle that outlives its use.
const ns_ptr& filled(const ns_ptr& ns) {
    qx_impl::init_extensions();
    return ns;
}

// The result refers to the slot inside the namespace's scope. Copy it into an any, as the tests
// do, to keep a value across later calls.
const any& entry(const ns_ptr& ns, std::string_view name) {
    const qx::domain_type& scope = *filled(ns)->scope;
    return scope.get_var(name);
}

// Wraps each argument in an any and invokes the entry's function directly, with no script parsed.
// Errors therefore reach the test as the C++ exceptions that the call threw.
template <class... A>
any call(const ns_ptr& ns, std::string_view name, A&&... args) {
    qx::args_type a{any(std::forward<A>(args))...};
    return entry(ns, name).const_val<qx::callable>().func(a);
}

// A set sorts the names, so the order of the scope's entries doesn't matter. Comparing whole sets
// makes an extra name fail as surely as a missing one.
std::set<std::string> names_of(const ns_ptr& ns) {
    std::set<std::string> names;
    for (const auto& [name, slot] : filled(ns)->scope->entries()) names.insert(name);
    return names;
}

// --- registration --------------------------------------------------------------

TEST(Registration, SystemNamespacesHoldTheirNames) {
    using s = std::set<std::string>;
    // Adding or dropping a library entry means changing the matching list here as well.
    EXPECT_EQ(names_of(qx_impl::system_ext),
              (s{"console", "file", "path", "in", "out", "err", "log", "run", "getenv", "exit", "os_name", "arch_name",
                 "compiler_name", "is_platform_windows", "is_platform_linux", "is_platform_darwin",
                 "is_platform_unix"}));
    EXPECT_EQ(names_of(qx_impl::console_ext),
              (s{"terminal_width", "terminal_height", "gotoxy", "echo", "cursor", "clrscr", "getch", "kbhit"}));
    EXPECT_EQ(names_of(qx_impl::file_ext),
              (s{"copy", "rename", "remove", "exist", "ctime", "mtime", "can_read", "can_write", "can_execute"}));
    EXPECT_EQ(names_of(qx_impl::path_ext),
              (s{"type", "info", "separator", "delimiter", "scan", "copy", "rename", "remove", "exist", "is_file",
                 "is_directory", "mkdir", "mkdir_p", "chmod", "chmod_r"}));
    EXPECT_EQ(names_of(qx_impl::path_type_ext), (s{"unknown", "fifo", "sock", "chr", "dir", "blk", "reg", "lnk"}));
    EXPECT_EQ(names_of(qx_impl::path_info_ext), (s{"name", "type"}));
}

TEST(Registration, ASecondFillAddsNothing) {
    // entry fills the namespaces first, so the size read below already counts the complete set.
    const any first = entry(qx_impl::system_ext, "run");
    const auto before = qx_impl::system_ext->scope->size();
    qx_impl::init_extensions();
    qx_impl::init_extensions();
    EXPECT_EQ(qx_impl::system_ext->scope->size(), before);
    // The size alone would miss an entry replaced under the same name. Comparing the content
    // pointers shows that the slot still holds the very object it held before the two extra fills.
    EXPECT_EQ(entry(qx_impl::system_ext, "run").content, first.content);
}

// In these samples functions, streams, namespaces and info members carry level 1, while fixed
// values such as os_name, dir and separator carry level 2.
TEST(Registration, EntryFormsHaveTheirLevels) {
    const struct {
        // A reference member is enough because each row binds to one of the library's long-lived
        // handles, not to a temporary.
        const ns_ptr& ns;
        const char* name;
        int level;
    } cases[] = {
        {qx_impl::system_ext, "run", 1},      {qx_impl::system_ext, "os_name", 2},
        {qx_impl::system_ext, "in", 1},       {qx_impl::system_ext, "path", 1},
        {qx_impl::path_type_ext, "dir", 2},   {qx_impl::path_ext, "separator", 2},
        {qx_impl::path_info_ext, "name", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(entry(c.ns, c.name).content->protect_level, c.level) << c.name;
}

// Comparing shared pointers tests identity: a namespace reached through its parent must be the
// same object as the global handle, not a copy with equal names.
TEST(Registration, NamespaceEntriesShareTheObjects) {
    EXPECT_EQ(entry(qx_impl::system_ext, "path").const_val<ns_ptr>(), qx_impl::path_ext);
    EXPECT_EQ(entry(qx_impl::system_ext, "console").const_val<ns_ptr>(), qx_impl::console_ext);
    EXPECT_EQ(entry(qx_impl::system_ext, "file").const_val<ns_ptr>(), qx_impl::file_ext);
    EXPECT_EQ(entry(qx_impl::path_ext, "type").const_val<ns_ptr>(), qx_impl::path_type_ext);
    // A directory entry finds its members in system.path.info.
    const any e = any::make<path_info>(path_info{"x", 0x8000});
    EXPECT_EQ(e.content->data->get_ext(), entry(qx_impl::path_ext, "info").const_val<ns_ptr>());
}

// Asking a bool for its member namespace throws; callers of get_ext don't get a null pointer to
// test for.
TEST(Registration, AValueWithoutMembersRefusesMemberAccess) {
    const any b = any::make<bool>(true);
    EXPECT_THROW(b.content->data->get_ext(), qx::runtime_error);
}

// --- system ----------------------------------------------------------------------

TEST(System, PlatformFactsDescribeLinux) {
    EXPECT_EQ(entry(qx_impl::system_ext, "os_name").const_val<std::string>(), "linux");
    EXPECT_EQ(entry(qx_impl::system_ext, "compiler_name").const_val<std::string>(), "gcc");
    // The architecture depends on the machine that runs the tests, so only its presence is
    // checked.
    EXPECT_FALSE(entry(qx_impl::system_ext, "arch_name").const_val<std::string>().empty());
    // The platform checks are functions and go through call, while os_name and its neighbours are
    // plain values read with entry. Linux answers true to both the linux and the unix check.
    EXPECT_FALSE(call(qx_impl::system_ext, "is_platform_windows").const_val<bool>());
    EXPECT_TRUE(call(qx_impl::system_ext, "is_platform_linux").const_val<bool>());
    EXPECT_TRUE(call(qx_impl::system_ext, "is_platform_unix").const_val<bool>());
    EXPECT_FALSE(call(qx_impl::system_ext, "is_platform_darwin").const_val<bool>());
}

TEST(System, StandardStreamsAreNotOwned) {
    const any in = entry(qx_impl::system_ext, "in");
    // The addresses must match the standard streams themselves. A separate stream on the same
    // descriptor would miss a buffer swapped into std::cin, which the getch test below relies on.
    EXPECT_EQ(in.const_val<std::shared_ptr<std::istream>>().get(), &std::cin);
    EXPECT_EQ(entry(qx_impl::system_ext, "out").const_val<std::shared_ptr<std::ostream>>().get(), &std::cout);
    EXPECT_EQ(entry(qx_impl::system_ext, "err").const_val<std::shared_ptr<std::ostream>>().get(), &std::cerr);
    EXPECT_EQ(entry(qx_impl::system_ext, "log").const_val<std::shared_ptr<std::ostream>>().get(), &std::clog);
    EXPECT_STREQ(in.type_name(), "qx::istream");
}

TEST(System, RunReturnsTheExitStatus) {
    EXPECT_EQ(call(qx_impl::system_ext, "run", std::string("exit 0")).const_val<numeric>().as_integer(), 0);
    EXPECT_EQ(call(qx_impl::system_ext, "run", std::string("exit 3")).const_val<numeric>().as_integer(), 3);
    // The shell expands $$ to its own process id and so kills itself. A death by signal n is
    // reported as 128 + n, here 137, which keeps it apart from the plain exit codes above.
    EXPECT_EQ(call(qx_impl::system_ext, "run", std::string("kill -9 $$")).const_val<numeric>().as_integer(), 128 + 9);
    // A leading dash starts a command's name, not an option of the shell: not found.
    EXPECT_EQ(call(qx_impl::system_ext, "run", std::string("-qx-no-such-command 2>/dev/null"))
                  .const_val<numeric>()
                  .as_integer(),
              127);
}

// A signal handler receives no context, so the count lives at namespace scope. volatile
// sig_atomic_t is the type that a handler may portably write.
volatile sig_atomic_t handled_interrupts = 0;
void count_interrupt(int) { handled_interrupts = handled_interrupts + 1; }

// Unlike the C library's system(), the wait leaves Ctrl+C to the process's own
// handler, and the command's status survives the interrupted wait.
TEST(System, RunLeavesCtrlCToTheHandlerAndKeepsTheStatus) {
    // Zero initialisation leaves sa_flags without SA_RESTART, so the signal makes a blocking wait
    // return early with EINTR. With that flag the system would resume the wait itself and the
    // interrupted case would go untested.
    struct sigaction action {};
    struct sigaction saved {};
    action.sa_handler = count_interrupt;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &action, &saved), 0);
    handled_interrupts = 0;
    // The signal is aimed at the thread that waits in run. Sent to the whole process, it could be
    // delivered to the interrupter thread and leave the wait undisturbed.
    const pthread_t caller = ::pthread_self();
    std::thread interrupter([caller] {
        // The command sleeps for 400 ms, so a signal after about 100 ms arrives while run is still
        // waiting, with some 300 ms to spare on a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::pthread_kill(caller, SIGINT);
    });
    const any status = call(qx_impl::system_ext, "run", std::string("sleep 0.4; exit 7"));
    // Join before the old action is restored: a signal sent later could meet the default action
    // for SIGINT, which ends the test process.
    interrupter.join();
    ::sigaction(SIGINT, &saved, nullptr);
    EXPECT_EQ(handled_interrupts, 1);
    // 7 can only come from the command's own exit, so the wait was taken up again after the
    // interruption and the status was collected.
    EXPECT_EQ(status.const_val<numeric>().as_integer(), 7);
}

TEST(System, GetenvReadsOrFailsWithTheName) {
    ::setenv("QX_LIB_TEST_VAR", "value 1", 1);
    EXPECT_EQ(call(qx_impl::system_ext, "getenv", std::string("QX_LIB_TEST_VAR")).const_val<std::string>(), "value 1");
    ::unsetenv("QX_LIB_TEST_VAR");
    // The error is caught by hand because its message is checked too. An exception of another type
    // leaves the test and is reported as a failure.
    try {
        call(qx_impl::system_ext, "getenv", std::string("QX_LIB_TEST_VAR"));
        FAIL() << "no error";
    } catch (const qx::lang_error& e) {
        EXPECT_EQ(e.message, "Environment variable \"QX_LIB_TEST_VAR\" is not exist.");
    }
}

TEST(System, ExitHandsTheTruncatedCodeToTheNewestHandler) {
    // The handler stays in the chain: it must not refer to this test's locals,
    // and it passes every later request on, so that other tests of this process
    // still reach the handlers behind it.
    static std::int32_t seen = -1;
    // Static variables can be used by the lambda without a capture, so they stay valid after the
    // test returns. The count and the flag are set again below because the test may run repeatedly
    // in one process.
    static int calls = 0;
    static bool active = false;
    calls = 0;
    active = true;
    qx::current_process->on_exit_handlers.push_front([](void* code) {
        if (!active) return false;
        // The code arrives as an untyped pointer to a 32-bit integer, so a handler must read it
        // with exactly this type.
        seen = *static_cast<std::int32_t*>(code);
        ++calls;
        return true;
    });
    // The fraction is cut off, not rounded: 3.9 becomes 3. Because the handler answers true, exit
    // returns to its caller with null and the process goes on.
    const any r = call(qx_impl::system_ext, "exit", numeric(3.9L));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(r.to_string(), "null");
    call(qx_impl::system_ext, "exit", numeric(-1));
    EXPECT_EQ(seen, -1);
    // 0x100000005 is 2^32 + 5. Only the low 32 bits reach the handler, which leaves 5.
    call(qx_impl::system_ext, "exit", numeric(std::int64_t{0x100000005}));
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(calls, 3);
    // The checks above are EXPECT, not ASSERT, so a failed one still gets here and switches the
    // handler off.
    active = false;
}

// Both a wrong type and a missing argument raise forward_exception, not the lang_error of a
// failing function. The number 1 is not converted to a text for getenv.
TEST(System, WrongArgumentsAreRefusedByTheBridge) {
    EXPECT_THROW(call(qx_impl::system_ext, "getenv", numeric(1)), qx::forward_exception);
    EXPECT_THROW(call(qx_impl::system_ext, "run"), qx::forward_exception);
}

// --- console -----------------------------------------------------------------------

TEST(ConsoleNamespace, SizesAreNumbers) {
    const any w = call(qx_impl::console_ext, "terminal_width");
    const any h = call(qx_impl::console_ext, "terminal_height");
    EXPECT_TRUE(w.const_val<numeric>().is_integer);
    EXPECT_TRUE(h.const_val<numeric>().is_integer);
    // The size of a real terminal can't be predicted, so exact values are checked only when output
    // goes to a pipe or file, where the fixed fallback of 79 by 23 applies.
    if (!::isatty(STDOUT_FILENO)) {
        EXPECT_EQ(w.const_val<numeric>().as_integer(), 79);
        EXPECT_EQ(h.const_val<numeric>().as_integer(), 23);
    }
}

TEST(ConsoleNamespace, GetchAndKbhitReadTheSharedInput) {
    std::istringstream keys("q");
    // The text buffer stands in for the keyboard. It must be taken out of std::cin again before
    // keys is destroyed; putting the old buffer back also clears the end-of-file state left by the
    // second getch.
    std::streambuf* saved = std::cin.rdbuf(keys.rdbuf());
    // kbhit has to come before getch, which consumes the only character.
    const bool waiting = call(qx_impl::console_ext, "kbhit").const_val<bool>();
    const any key = call(qx_impl::console_ext, "getch");
    const any end = call(qx_impl::console_ext, "getch");
    std::cin.rdbuf(saved);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(key.const_val<char>(), 'q');
    // At the end of input getch gives the character that -1 becomes when narrowed to char, not an
    // error.
    EXPECT_EQ(end.const_val<char>(), '\xff');
}

TEST(ConsoleNamespace, ControlCallsReturnNull) {
    for (const char* name : {"clrscr"}) EXPECT_EQ(call(qx_impl::console_ext, name).to_string(), "null");
    EXPECT_EQ(call(qx_impl::console_ext, "cursor", true).to_string(), "null");
    EXPECT_EQ(call(qx_impl::console_ext, "echo", true).to_string(), "null");
    // Coordinates that are too large for 16 bits, negative or fractional are accepted without an
    // error.
    EXPECT_EQ(call(qx_impl::console_ext, "gotoxy", numeric(70000), numeric(-2.5L)).to_string(), "null");
}

// --- file and path -----------------------------------------------------------------

class FileSystem : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array. Each
        // test thus gets a directory of its own.
        char tmpl[] = "/tmp/qx_syslib_XXXXXX";
        // A fatal failure in SetUp skips the test body. TearDown still runs, with root empty, and
        // nftw fails on an empty path without visiting anything.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    // FTW_DEPTH visits the contents before their directory, which can be removed only once empty.
    // FTW_PHYS keeps the walk from following symbolic links out of root.
    void TearDown() override {
        ::nftw(root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
               FTW_DEPTH | FTW_PHYS);
    }
    std::string at(const std::string& name) const { return root + "/" + name; }
    // The std::string parameters turn literals such as "rw" into texts before call wraps them.
    bool yes(const ns_ptr& ns, std::string_view name, const std::string& a) {
        return call(ns, name, a).const_val<bool>();
    }
    bool yes(const ns_ptr& ns, std::string_view name, const std::string& a, const std::string& b) {
        return call(ns, name, a, b).const_val<bool>();
    }
};

TEST_F(FileSystem, FileExistAndPathExistDiffer) {
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the next line looks at it.
    std::ofstream(at("f")) << "x";
    EXPECT_TRUE(yes(qx_impl::file_ext, "exist", at("f")));
    // path.exist answers for directories and file.exist for files: each says false to what the
    // other accepts.
    EXPECT_FALSE(yes(qx_impl::path_ext, "exist", at("f")));
    EXPECT_TRUE(yes(qx_impl::path_ext, "exist", root));
    EXPECT_FALSE(yes(qx_impl::file_ext, "exist", root));
    EXPECT_TRUE(yes(qx_impl::path_ext, "is_file", at("f")));
    EXPECT_TRUE(yes(qx_impl::path_ext, "is_directory", root));
}

// A missing file gives 0 instead of an error, so a script can test the time without catching
// anything.
TEST_F(FileSystem, TimesOfAMissingFileAreZero) {
    EXPECT_EQ(call(qx_impl::file_ext, "mtime", at("missing")).const_val<numeric>().as_integer(), 0);
    EXPECT_EQ(call(qx_impl::file_ext, "ctime", at("missing")).const_val<numeric>().as_integer(), 0);
    std::ofstream(at("f")) << "x";
    EXPECT_GT(call(qx_impl::file_ext, "mtime", at("f")).const_val<numeric>().as_integer(), 0);
}

// Each step needs the one before: a is copied to b, b to c, then c is renamed to d and d to e.
// After e and b are removed, a remains for the permission checks.
TEST_F(FileSystem, OperationsReachTheirRoutines) {
    std::ofstream(at("a")) << "data";
    EXPECT_TRUE(yes(qx_impl::file_ext, "copy", at("a"), at("b")));
    EXPECT_TRUE(yes(qx_impl::path_ext, "copy", at("b"), at("c")));
    EXPECT_TRUE(yes(qx_impl::file_ext, "rename", at("c"), at("d")));
    EXPECT_TRUE(yes(qx_impl::path_ext, "rename", at("d"), at("e")));
    EXPECT_TRUE(yes(qx_impl::file_ext, "remove", at("e")));
    EXPECT_TRUE(yes(qx_impl::path_ext, "remove", at("b")));
    EXPECT_TRUE(yes(qx_impl::file_ext, "can_read", at("a")));
    EXPECT_TRUE(yes(qx_impl::file_ext, "can_write", at("a")));
    // A file created through ofstream gets no execute permission.
    EXPECT_FALSE(yes(qx_impl::file_ext, "can_execute", at("a")));
    EXPECT_TRUE(yes(qx_impl::path_ext, "mkdir", at("d1")));
    // The parents d2 and d2/x don't exist yet, so mkdir_p has to create all three levels.
    EXPECT_TRUE(yes(qx_impl::path_ext, "mkdir_p", at("d2/x/y")));
    EXPECT_TRUE(yes(qx_impl::path_ext, "chmod", at("a"), "rw-------"));
    // A mode text of the wrong length is answered with false, not an exception. The nine-letter
    // form and the digits used below are both accepted.
    EXPECT_FALSE(yes(qx_impl::path_ext, "chmod", at("a"), "rw"));
    // The owner keeps full access, so TearDown can still enter and delete the tree.
    EXPECT_TRUE(yes(qx_impl::path_ext, "chmod_r", at("d2"), "0700"));
}

TEST_F(FileSystem, ScanListsEntriesWithTheirKinds) {
    const any empty = call(qx_impl::path_ext, "scan", root);
    // list refers into the value held by empty, which must therefore outlive the loop.
    const auto& list = empty.const_val<qx::array_type>();
    // Even a fresh directory lists two entries, "." and "..". Their order is not assumed.
    ASSERT_EQ(list.size(), 2u);
    const any& dir_kind = entry(qx_impl::path_type_ext, "dir");
    for (const any& e : list) {
        // Scanned entries are ordinary values at level 0, unlike the registered names at levels 1
        // and 2.
        EXPECT_EQ(e.content->protect_level, 0);
        // An info member is a function that takes the entry as its argument, so the test can call
        // it directly.
        const std::string name = call(qx_impl::path_info_ext, "name", e).const_val<std::string>();
        EXPECT_TRUE(name == "." || name == "..");
        const any kind = call(qx_impl::path_info_ext, "type", e);
        EXPECT_EQ(kind, dir_kind);
        EXPECT_FALSE(kind == any::make<numeric>(0x4000));  // an int, not a number
    }
    std::ofstream(at("f")) << "x";
    const any two = call(qx_impl::path_ext, "scan", root);
    // Without this flag the test would pass even if the scan never listed "f", since the check in
    // the loop would not run.
    bool found = false;
    for (const any& e : two.const_val<qx::array_type>())
        if (e.const_val<path_info>().name == "f") {
            found = true;
            // The kind is wrapped as an int because the registered constants hold ints; the same
            // number as a numeric would compare unequal.
            EXPECT_EQ(any::make<int>(e.const_val<path_info>().kind), entry(qx_impl::path_type_ext, "reg"));
        }
    EXPECT_TRUE(found);
}

TEST_F(FileSystem, ScanOfWhatIsNotADirectoryFails) {
    std::ofstream(at("f")) << "x";
    // An empty path, a missing one and an existing plain file all end in the same message, so a
    // script can't tell these cases apart by the error.
    for (const std::string& p : {std::string(), at("missing"), at("f")}) {
        try {
            call(qx_impl::path_ext, "scan", p);
            FAIL() << p;
        } catch (const qx::lang_error& e) {
            EXPECT_EQ(e.message, "Path does not exist.");
        }
    }
}

TEST(PathNamespace, SeparatorsAreCharacters) {
    // Reading the value as a char also fixes its type: a one-letter text would not do.
    EXPECT_EQ(entry(qx_impl::path_ext, "separator").const_val<char>(), '/');
    EXPECT_EQ(entry(qx_impl::path_ext, "delimiter").const_val<char>(), ';');
}

// The property kind sets info members apart from plain functions such as scan, although both are
// stored as callables.
TEST(PathNamespace, InfoMembersAreProperties) {
    for (const char* name : {"name", "type"})
        EXPECT_EQ(entry(qx_impl::path_info_ext, name).const_val<qx::callable>().kind, qx::callable::property);
    EXPECT_EQ(entry(qx_impl::path_ext, "scan").const_val<qx::callable>().kind, qx::callable::plain);
}

}  // namespace

}  // namespace system_lib_test
