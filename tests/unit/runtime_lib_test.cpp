// The runtime namespace, the members of context values and time values, called
// as scripts reach them; time zones and signals, which script cases cannot set.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "instance/eval.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "runtime/name_space.h"
#include "support/error_of.h"
#include "type_ext/create_context.h"
#include "type_ext/registry.h"

namespace runtime_lib_test {

namespace {

using qx::any;
using qx::numeric;
using qx_test::error_of;
using ns_ptr = std::shared_ptr<qx::name_space>;

// Registers the extensions before every lookup, so each test also works when it is run alone or in
// another order. The reference points at the slot in the namespace's scope and is not a copy of
// the entry.
const any& entry(const ns_ptr& ns, std::string_view name) {
    qx_impl::init_extensions();
    return ns->scope->get_var(name);
}

// Invokes the stored function directly, without compiling a script. The arguments are taken by
// value and passed on as an lvalue, so a callee that changes them touches only this call's list.
any call(const ns_ptr& ns, std::string_view name, qx::args_type args) {
    return entry(ns, name).const_val<qx::callable>().func(args);
}

// For numeric values only: the result of hash is a native unsigned long long and has to be read
// with const_val instead.
std::int64_t integer(const any& v) { return v.const_val<numeric>().as_integer(); }

// Collects the names in an ordered set, so comparisons do not depend on the order in which the
// scope lists its entries.
std::set<std::string> names_of(const ns_ptr& ns) {
    qx_impl::init_extensions();
    std::set<std::string> names;
    for (const auto& [name, slot] : ns->scope->entries()) names.insert(name);
    return names;
}

TEST(RuntimeRegistration, NamespacesHoldTheirNames) {
    using s = std::set<std::string>;
    // wait_for, wait_until and await are registered with the asynchronous waits.
    s runtime = names_of(qx_impl::runtime_ext);
    // Erasing a name that is absent does nothing, so this test holds whether or not the waits have
    // been registered.
    for (const char* wait : {"wait_for", "wait_until", "await"}) runtime.erase(wait);
    // The whole set is compared, so an added name fails here just as a missing one does; a new
    // runtime member must be listed too.
    EXPECT_EQ(runtime, (s{"time_type", "std_version", "get_sdk_path", "get_import_path", "info", "time", "local_time",
                          "utc_time", "delay", "exception", "hash", "build", "solve", "cmd_args", "import",
                          "source_import", "argument_count", "add_literal", "get_current_dir"}));
    EXPECT_EQ(names_of(qx_impl::context_ext), (s{"build", "solve", "cmd_args", "import", "source_import", "add_literal",
                                                 "link_var", "unlink_var"}));
    EXPECT_EQ(names_of(qx_impl::time_ext),
              (s{"sec", "min", "hour", "wday", "mday", "yday", "mon", "year", "is_dst", "unixtime"}));
}

TEST(RuntimeRegistration, KindsAndLevelsOfTheEntries) {
    struct Case {
        // The address of the namespace pointer, not a copy: it is read inside entry(), after the
        // extensions have been initialised.
        const ns_ptr* ns;
        const char* name;
        qx::callable::types kind;
    };
    const Case cases[] = {
        {&qx_impl::runtime_ext, "get_import_path", qx::callable::foldable},
        {&qx_impl::runtime_ext, "info", qx::callable::plain},
        {&qx_impl::runtime_ext, "local_time", qx::callable::plain},
        {&qx_impl::runtime_ext, "hash", qx::callable::foldable},
        {&qx_impl::runtime_ext, "build", qx::callable::plain},
        {&qx_impl::runtime_ext, "cmd_args", qx::callable::foldable},
        {&qx_impl::runtime_ext, "import", qx::callable::foldable},
        {&qx_impl::runtime_ext, "argument_count", qx::callable::foldable},
        {&qx_impl::runtime_ext, "add_literal", qx::callable::foldable},
        {&qx_impl::runtime_ext, "delay", qx::callable::plain},
        {&qx_impl::context_ext, "cmd_args", qx::callable::property},
        {&qx_impl::context_ext, "import", qx::callable::foldable},
        {&qx_impl::context_ext, "link_var", qx::callable::plain},
        {&qx_impl::time_ext, "year", qx::callable::property},
        {&qx_impl::time_ext, "unixtime", qx::callable::property},
    };
    for (const Case& c : cases) {
        const any& e = entry(*c.ns, c.name);
        // Only a callable has a kind to read, so an entry of any other type ends the test here.
        ASSERT_TRUE(e.is<qx::callable>()) << c.name;
        EXPECT_EQ(e.const_val<qx::callable>().kind, c.kind) << c.name;
        EXPECT_EQ(e.content->protect_level, 1) << c.name;
    }
    const any& version = entry(qx_impl::runtime_ext, "std_version");
    // The version is a plain number and not a callable, and it sits one protection level above the
    // functions checked in the loop.
    EXPECT_EQ(version.content->protect_level, 2);
    EXPECT_EQ(integer(version), 251001);
}

TEST(RuntimeFunctions, HashOfTheEmptyValueIsZeroAndANativeUnsigned) {
    const any h = call(qx_impl::runtime_ext, "hash", {any()});
    ASSERT_TRUE(h.is<unsigned long long>());
    EXPECT_EQ(h.const_val<unsigned long long>(), 0u);
    // Two separately made strings with equal text must give the same number, so the hash follows
    // the content and not the record holding it.
    const any s = call(qx_impl::runtime_ext, "hash", {any::make<std::string>("abc")});
    EXPECT_EQ(s.const_val<unsigned long long>(), any::make<std::string>("abc").hash());
}

// --- time zones ------------------------------------------------------------------

// Sets TZ for one test and restores the zone the process had.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        // The text is copied before setenv runs, because changing the environment may invalidate
        // the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) saved = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A variable that was unset is removed again and not set to an empty string, which would count
    // as a setting of its own. The tzset call makes the C library take up the restored zone.
    ~ZoneGuard() {
        if (saved)
            ::setenv("TZ", saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore the zone a second time, possibly in the middle of another guard's test.
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    std::optional<std::string> saved;
};

// The ten members of a time value as scripts read them, in one line.
std::string members_of(const any& t) {
    std::ostringstream os;
    // The order fixes the layout of the expected strings below; unixtime comes last and so gets no
    // trailing space.
    for (const char* name : {"year", "mon", "mday", "hour", "min", "sec", "wday", "yday", "is_dst", "unixtime"}) {
        const any v = call(qx_impl::time_ext, name, {t});
        os << v.to_string() << (std::string(name) == "unixtime" ? "" : " ");
    }
    return os.str();
}

any time_of(const char* fn, std::int64_t seconds) {
    return call(qx_impl::runtime_ext, fn, {any::make<numeric>(numeric(seconds))});
}

TEST(TimeValues, MembersInEachZone) {
    struct Case {
        const char* zone;
        const char* fn;
        std::int64_t seconds;
        const char* members;
    };
    // POSIX zone rules, so no time zone database is needed: New York's, and a
    // zone east of UTC with half-hour offsets. 1720000000 is 2024-07-03 09:46:40 UTC.
    const char* new_york = "EST5EDT,M3.2.0,M11.1.0";
    // POSIX offsets are what is added to local time to reach UTC, so a minus sign means east.
    // Local midnight of 1 January 1970 is therefore 5.5 * 3600 = 19800 seconds before the epoch.
    const char* india = "IST-5:30";
    // Years count from 1900, months and days of the year from 0, weekdays from Sunday as 0. Second
    // 0 in New York is Wednesday 31 December 1969, 19:00, hence "69 11 31 19 0 0 3 364". The July
    // case is four hours behind UTC, so 9:46:40 reads as 5:46:40.
    const Case cases[] = {
        {"UTC0", "local_time", 0, "70 0 1 0 0 0 4 0 false 0"},
        {"UTC0", "utc_time", 0, "70 0 1 0 0 0 4 0 false 0"},
        {new_york, "local_time", 0, "69 11 31 19 0 0 3 364 false 0"},
        {new_york, "local_time", 1720000000, "124 6 3 5 46 40 3 184 true 1720000000"},
        {india, "local_time", 0, "70 0 1 5 30 0 4 0 false 0"},
        {india, "local_time", -19800, "70 0 1 0 0 0 4 0 false -19800"},
        // A UTC value reads back as UTC whatever the zone: the seconds it came from.
        {new_york, "utc_time", 0, "70 0 1 0 0 0 4 0 false 0"},
        {new_york, "utc_time", 1720000000, "124 6 3 9 46 40 3 184 false 1720000000"},
        {india, "utc_time", -1, "69 11 31 23 59 59 3 364 false -1"},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so the process's own zone is back before the next case sets
        // another.
        ZoneGuard zone(c.zone);
        EXPECT_EQ(members_of(time_of(c.fn, c.seconds)), c.members) << c.zone << " " << c.fn << " " << c.seconds;
    }
}

TEST(TimeValues, ReadingUnixtimeLeavesTheValueAsItWas) {
    ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    // In summer a UTC value has no daylight saving: converted as local time, the
    // record would be normalised to an hour later.
    const any summer = time_of("utc_time", 1720000000);
    EXPECT_EQ(integer(call(qx_impl::time_ext, "unixtime", {summer})), 1720000000);
    // Reads every member after unixtime has already been read once, so a conversion that wrote
    // back into the record would show as hour 10 with is_dst true.
    EXPECT_EQ(members_of(summer), "124 6 3 9 46 40 3 184 false 1720000000");
    // A record with fields out of range, as a module may make one: read, not normalised.
    std::tm odd{};
    odd.tm_year = 124;
    odd.tm_mon = 0;
    odd.tm_mday = 32;
    // A negative value leaves it to the C library to work out whether daylight saving applies.
    odd.tm_isdst = -1;
    const any t = any::make<std::tm>(odd);
    EXPECT_EQ(integer(call(qx_impl::time_ext, "unixtime", {t})), 1706763600);  // 2024-02-01 00:00 EST
    // The seconds above count 32 January as 1 February, yet day and month still read 32 and 0: the
    // conversion must work on a copy.
    EXPECT_EQ(integer(call(qx_impl::time_ext, "mday", {t})), 32);
    EXPECT_EQ(integer(call(qx_impl::time_ext, "mon", {t})), 0);
}

TEST(TimeValues, UnrepresentableTimesAreScriptExceptions) {
    // The value 10^18 is well inside the 64-bit range but lies some 31.7 billion years ahead, more
    // than the int tm_year can hold, so checking for the integer limits alone would not be enough.
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
        ZoneGuard guard(zone);
        for (const char* fn : {"local_time", "utc_time"})
            for (std::int64_t s : {INT64_MAX, INT64_MIN, std::int64_t{1'000'000'000'000'000'000}})
                EXPECT_EQ(error_of([&] { time_of(fn, s); }), "lang_error: Time out of range.") << fn << " " << s;
    }
}

TEST(TimeValues, ArgumentChecks) {
    // The count is what gets reported, although the extra arguments are empty values and not
    // numbers.
    EXPECT_EQ(error_of([] { call(qx_impl::runtime_ext, "utc_time", {any::make<numeric>(numeric(0)), any()}); }),
              "Runtime Error: Wrong size of the arguments. Expected 0 or 1, provided 2");
    EXPECT_EQ(error_of([] { call(qx_impl::runtime_ext, "local_time", {any(), any(), any()}); }),
              "Runtime Error: Wrong size of the arguments. Expected 0 or 1, provided 3");
    // A float is truncated toward zero.
    const any t = call(qx_impl::runtime_ext, "utc_time", {any::make<numeric>(numeric(-59.9L))});
    // Rounding down would give -60 here.
    EXPECT_EQ(integer(call(qx_impl::time_ext, "unixtime", {t})), -59);
    // Without an argument the result depends on the clock, so only its type is checked.
    const any now = call(qx_impl::runtime_ext, "local_time", {});
    EXPECT_TRUE(now.is<std::tm>());
}

// --- delay and signals -----------------------------------------------------------

volatile sig_atomic_t signals_seen = 0;
// Raises the process's interrupt flag besides counting, which is what tells delay to stop.
// note_signal below only counts, so a sleep it interrupts has to go on.
void note_interrupt(int) {
    signals_seen = signals_seen + 1;
    qx::current_process->is_sigint_raised.store(true);
}
void note_signal(int) { signals_seen = signals_seen + 1; }

// Installs a handler for one signal (no SA_RESTART, as the debugger's) and
// restores the old one and the interrupt flag afterwards.
class SignalGuard {
public:
    SignalGuard(int sig, void (*fn)(int)) : sig(sig) {
        // The struct keyword is needed because a function has the same name. The empty braces zero
        // sa_flags, which leaves SA_RESTART off, so a blocking call is interrupted and not resumed
        // by the system.
        struct sigaction action {};
        action.sa_handler = fn;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, &saved);
        signals_seen = 0;
    }
    // The old handler goes back first; clearing the flag before that would let a late signal raise
    // it again for the next test.
    ~SignalGuard() {
        ::sigaction(sig, &saved, nullptr);
        qx::current_process->is_sigint_raised.store(false);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    int sig;
    struct sigaction saved {};
};

void delay(long double ms) { call(qx_impl::runtime_ext, "delay", {any::make<numeric>(numeric(ms))}); }

// Sends sig to this thread once it is asleep (or about to be) in delay.
std::thread send_later(int sig) {
    // Taken before the helper starts, since pthread_self inside the lambda would name the helper
    // thread. The caller must join the returned thread, as destroying a joinable one terminates
    // the program.
    const pthread_t target = ::pthread_self();
    return std::thread([target, sig] {
        // Gives the caller time to reach its sleep. Nothing guarantees that it has, so delay must
        // also cope with a signal that comes just before it sleeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::pthread_kill(target, sig);
    });
}

TEST(Delay, CtrlCEndsTheSleepAndLeavesTheInterruptPending) {
    // Must be in place before the sender starts: the default action of SIGINT would end the test
    // process.
    SignalGuard guard(SIGINT, note_interrupt);
    std::thread sender = send_later(SIGINT);
    const auto start = std::chrono::steady_clock::now();
    // Ten minutes unless the interrupt ends it.
    delay(600000);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    sender.join();
    EXPECT_EQ(signals_seen, 1);
    // Ending the sleep must not use up the flag, which stays raised for whoever checks it next.
    EXPECT_TRUE(qx::current_process->is_sigint_raised.load());
    // A loose bound: the signal comes after about 50 ms and the full sleep is 600 s, so a slow
    // machine still passes.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(Delay, AnInterruptAlreadyRaisedReturnsAtOnce) {
    SignalGuard guard(SIGINT, note_interrupt);
    // No signal is sent here, so the flag alone has to keep delay from sleeping.
    qx::current_process->is_sigint_raised.store(true);
    const auto start = std::chrono::steady_clock::now();
    delay(600000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(Delay, AnotherSignalDoesNotShortenTheSleep) {
    SignalGuard guard(SIGUSR1, note_signal);
    std::thread sender = send_later(SIGUSR1);
    const auto start = std::chrono::steady_clock::now();
    delay(300);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    sender.join();
    EXPECT_EQ(signals_seen, 1);
    // The signal lands at about 50 ms, so the remaining 250 ms or so must still be slept. Only a
    // lower bound is checked, because scheduling can lengthen a sleep.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
}

TEST(Delay, NegativeCountsReturnAtOnce) {
    // One clock covers all five calls, so a single count taken as a long sleep is enough to break
    // the bound.
    const auto start = std::chrono::steady_clock::now();
    // As unsigned counts these are 49.7 days, one millisecond and 4294967295 ms again.
    for (long double ms : {-1.0L, -4294967295.0L, -0.9L, 0.0L, -1e30L}) delay(ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(Delay, SignalMaskIsRestored) {
    sigset_t before;
    sigset_t after;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
    delay(1);
    ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
    // Only SIGINT is compared: a delay that left it blocked would keep later interrupts from
    // reaching this thread.
    EXPECT_EQ(sigismember(&before, SIGINT), sigismember(&after, SIGINT));
}

// --- context members through a context -------------------------------------------

class ContextMembers : public ::testing::Test {
protected:
    std::shared_ptr<qx::context_type> ctx;

    void SetUp() override {
        std::deque<any> args{any::make_constant<std::string>("prog.qx"), any::make_constant<std::string>("one")};
        ctx = qx::create_context(args);
    }
    void TearDown() override { qx::collect_garbage(ctx); }

    // Compiles the text, then runs it in the fixture's context, so variables it defines can be
    // read afterwards with text_of. An exception from either step fails the test.
    void run(const std::string& text) {
        std::istringstream in(text);
        ctx->instance->compile(in);
        ctx->instance->interpret();
    }
    std::string text_of(const std::string& expr) { return qx::eval(ctx, expr).to_string(); }
};

TEST_F(ContextMembers, CmdArgsIsTheContextsOwnArray) {
    const any args = call(qx_impl::runtime_ext, "cmd_args", {any::make_constant<decltype(ctx)>(ctx)});
    // Compares the records themselves and not their contents, so an equal copy of the array would
    // fail.
    EXPECT_EQ(args.content, ctx->cmd_args.content);
    EXPECT_EQ(text_of("context.cmd_args"), "{prog.qx, one}");
}

TEST_F(ContextMembers, ImportFailuresAreNull) {
    // A file that does not compile, one that does not exist, an empty path list.
    run("var a = context.source_import(\"/nonexistent/file.qx\")\n"
        "var b = context.import(\"\", \"nothing\")\n"
        "var c = runtime.import(context, \"/nonexistent\", \"nothing\")\n");
    EXPECT_EQ(text_of("a"), "null");
    EXPECT_EQ(text_of("b"), "null");
    EXPECT_EQ(text_of("c"), "null");
}

}  // namespace

}  // namespace runtime_lib_test
