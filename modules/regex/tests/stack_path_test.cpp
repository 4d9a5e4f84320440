// Where a match runs: on the calling thread, on the engine's large stack, or
// moved there in the middle of a match. Every path must give the same results
// and the same errors, and a thread with little stack must never overflow.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/calling_stack.h"
#include "engine/checked_iterator.h"
#include "engine/deep_stack.h"
#include "engine/expression.h"
#include "engine/replace.h"
#include "engine/search.h"
#include "engine/step_guard.h"

namespace {

using regex_engine::stack_path;

// What the host lends a module: the lowest address the thread's code may use,
// its own stack less a margin. Asked once per thread, as the host does.
std::uintptr_t own_stack_limit() noexcept {
    thread_local std::uintptr_t limit = [] {
        pthread_attr_t attr;
        void* base = nullptr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &base, &size);
            pthread_attr_destroy(&attr);
        }
        if (size > (std::size_t{64} << 20)) {
            base = static_cast<char*>(base) + size - (std::size_t{64} << 20);
        }
        return reinterpret_cast<std::uintptr_t>(base) + (std::uintptr_t{64} << 10);
    }();
    return limit;
}
const bool limit_lent = (regex_engine::take_stack_limit_from(&own_stack_limit), true);

// Sets the path for one test and puts the default back.
class on_path {
public:
    explicit on_path(stack_path p) { regex_engine::set_stack_path(p); }
    ~on_path() { regex_engine::set_stack_path(stack_path::automatic); }
    on_path(const on_path&) = delete;
    on_path& operator=(const on_path&) = delete;
};

// A search and a replace written out as text: every entry with its position,
// the prefix and suffix; or the error.
std::string outcome(const std::regex& re, const std::string& text, const std::string& format,
                    const regex_engine::stop_check& stop = {}) {
    try {
        const auto r = regex_engine::search<char>(re, text, stop);
        std::string out = r.empty() ? "no match" : "size " + std::to_string(r.size());
        for (std::size_t i = 0; i < r.size() + 1; ++i) {
            const auto n = static_cast<std::int64_t>(i);
            out += " | " + std::to_string(r.position(n)) + "+" + std::to_string(r.length(n)) + " " +
                   r.str(n).substr(0, 20);
        }
        out += " | " + r.prefix().substr(0, 20) + " | " + std::to_string(r.suffix().size());
        const std::string replaced = regex_engine::replace<char>(re, text, format, stop);
        return out + " || " + std::to_string(replaced.size()) + " " + replaced.substr(0, 60) + " ... " +
               replaced.substr(replaced.size() > 60 ? replaced.size() - 60 : 0);
    } catch (const regex_engine::interrupted&) {
        return "interrupted";
    } catch (const regex_engine::stack_exhausted&) {
        return "stack exhausted";
    }
}

struct path_case {
    std::string pattern;
    std::string text;
    std::string format;
};

std::vector<path_case> cases() {
    const std::string run(30000, 'a');
    return {
        {"b", "abc", "[$&]"},
        {"a(x)?b", "ab", "<$1>"},
        {"x*", "abc", "-"},
        {"(\\w+)@(\\w+)", "mail me@host or you@there", "$2.$1"},
        {"\\bthe\\b", "the other then the", "[$&]"},
        {"^(\\d{4})-(\\d\\d) (.*) after (\\d+) ms$", "2024-03 lookup failed after 153 ms", "$4/$1"},
        {"z", "abc", "-"},
        // Recursion far beyond the calling thread's share: moved in the middle of the match.
        {"(a|b)*", run, "<$1>"},
        {"(a|b)*c", run + "c", "$`"},
        // A replace whose early matches are made on the calling thread and whose
        // long one moves: it goes on from where it stood.
        {"(a|b)+", "ab ba ab " + run + " ba", "($1)"},
        {"a+$|b", "b b " + run, "#"},
        // Empty matches next to a long one, and a group that takes part only sometimes.
        {"(a)*|b", "bb" + run + "bb", "[$1]"},
    };
}

// The table through every path: equal to the automatic path's result, and for
// the short subjects to the standard engine called directly.
TEST(RegexStackPaths, EveryPathGivesTheSameResults) {
    for (const path_case& c : cases()) {
        SCOPED_TRACE(c.pattern + " on " + std::to_string(c.text.size()) + " characters");
        const auto re = regex_engine::compile<char>(c.pattern, false);
        const std::string automatic = outcome(re, c.text, c.format);
        if (c.text.size() < 100) {
            std::smatch m;
            ASSERT_EQ(std::regex_search(c.text, m, std::regex(c.pattern)), automatic.rfind("no match", 0) != 0);
            EXPECT_NE(automatic.find(" || " + std::to_string(std::regex_replace(c.text, std::regex(c.pattern), c.format)
                                                                 .size()) +
                                     " " + std::regex_replace(c.text, std::regex(c.pattern), c.format)),
                      std::string::npos);
        }
        for (stack_path p : {stack_path::big_stack, stack_path::switching}) {
            const on_path path(p);
            EXPECT_EQ(outcome(re, c.text, c.format), automatic) << static_cast<int>(p);
        }
    }
}

// The paths are really taken: short matches stay on the calling thread, long
// ones go to the large stack, and the switch for tests sends everything or
// nearly everything away.
TEST(RegexStackPaths, MatchesRunWhereTheirDepthSays) {
    const auto re = regex_engine::compile<char>("(a|b)*c", false);
    const std::string short_text = "ababc";
    const std::string long_text = std::string(30000, 'a') + "c";
    auto jobs_for = [&](const std::string& text) {
        const std::size_t before = regex_engine::deep_jobs();
        EXPECT_EQ(regex_engine::search<char>(re, text, nullptr).length(0), static_cast<std::int64_t>(text.size()));
        return regex_engine::deep_jobs() - before;
    };
    EXPECT_EQ(jobs_for(short_text), 0u);
    EXPECT_EQ(jobs_for(long_text), 1u);
    // Recursing more per character than guessed: starts here, moves mid-way.
    const auto nested = regex_engine::compile<char>("((((a|b)))*)c", false);
    const std::size_t before = regex_engine::deep_jobs();
    EXPECT_EQ(regex_engine::search<char>(nested, std::string(1500, 'b') + "c", nullptr).length(0), 1501);
    EXPECT_EQ(regex_engine::deep_jobs() - before, 1u);
    {
        const on_path path(stack_path::big_stack);
        EXPECT_EQ(jobs_for(short_text), 1u);
    }
    {
        const on_path path(stack_path::switching);
        EXPECT_EQ(jobs_for(short_text), 0u);
        EXPECT_EQ(jobs_for(std::string(100, 'a') + "c"), 1u);
    }
}

// The limit the host lends decides, not the thread's own bounds: a stack that
// ends just below the caller (a fiber's, nearly used up) sends even a short
// match to the large stack, one with room keeps a line of text here; with no
// limit known every match goes there.
thread_local std::uintptr_t lent_limit = 0;
std::uintptr_t lent() noexcept { return lent_limit; }

TEST(RegexStackPaths, TheLentLimitDecides) {
    const auto re = regex_engine::compile<char>("(a|b)*c", false);
    const std::string line = std::string(100, 'a') + "c";
    auto jobs_for = [&](const std::string& text) {
        const std::size_t before = regex_engine::deep_jobs();
        EXPECT_EQ(regex_engine::search<char>(re, text, nullptr).length(0), static_cast<std::int64_t>(text.size()));
        return regex_engine::deep_jobs() - before;
    };
    regex_engine::take_stack_limit_from(&lent);
    lent_limit = regex_engine::stack_here() - (std::uintptr_t{8} << 10);
    EXPECT_EQ(jobs_for("ababc"), 1u);
    lent_limit = regex_engine::stack_here() - (std::uintptr_t{6} << 20);
    EXPECT_EQ(jobs_for("ababc"), 0u);
    EXPECT_EQ(jobs_for(line), 0u);
    regex_engine::take_stack_limit_from(nullptr);
    EXPECT_EQ(jobs_for("ababc"), 1u);
    regex_engine::take_stack_limit_from(&own_stack_limit);
}

// A stop asked for is seen on every path, by the flag and by the question that
// only the calling thread can answer; the match has no result.
std::atomic<bool> stop_asked{false};
bool asked() noexcept { return stop_asked.load(); }

TEST(RegexStackPaths, EveryPathStops) {
    const auto re = regex_engine::compile<char>("(a*)*b", false);
    const std::string text(40, 'a');
    std::atomic<bool> flag{true};
    for (stack_path p : {stack_path::automatic, stack_path::big_stack, stack_path::switching}) {
        const on_path path(p);
        SCOPED_TRACE(static_cast<int>(p));
        EXPECT_EQ(outcome(re, text, "x", &flag), "interrupted");
        stop_asked = true;
        EXPECT_EQ(outcome(re, text, "x", regex_engine::stop_check(nullptr, &asked)), "interrupted");
        stop_asked = false;
        // Nothing asked: the same expression on a short text matches.
        EXPECT_EQ(regex_engine::search<char>(re, "aab", regex_engine::stop_check(nullptr, &asked)).length(0), 3);
    }
}

// Runs f on a thread with a stack of the given size.
void on_small_stack(std::size_t size, const std::function<void()>& f) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, size), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A thread with little stack: long subjects move, expressions whose recursion
// without steps could outgrow it start on the large stack, and nothing
// overflows (an overflow would end the test program).
TEST(RegexStackPaths, ThreadsWithLittleStackNeverOverflow) {
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "x" + std::to_string(i) + "|";
    many += "(a)";
    std::string nested = "a";
    for (int i = 0; i < 60; ++i) nested = "(?:" + nested + "|)*";
    // Hundreds of kilobytes of recursion before the first step.
    std::string groups;
    for (int i = 0; i < 40; ++i) groups += "((?:|)(?:|)(?:|)(?:|)(?:|)(?:|)(?:|)(?:|)(?:|)(?:|))*";
    const std::regex long_alternation = regex_engine::compile<char>(many, false);
    const std::regex nested_empties = regex_engine::compile<char>(nested + "b", false);
    const std::regex empty_groups = regex_engine::compile<char>("(?:" + groups + ")*(?:" + groups + ")*b", false);
    const std::regex stars = regex_engine::compile<char>("[ae.^]" + std::string(130, '*') + "\xec^^^^", false);
    const std::regex repeat = regex_engine::compile<char>("(a|b)*", false);
    for (std::size_t size : {std::size_t{128} << 10, std::size_t{192} << 10, std::size_t{256} << 10,
                             std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        on_small_stack(size, [&] {
            EXPECT_EQ(regex_engine::search<char>(long_alternation, "zz a", nullptr).position(1), 3);
            EXPECT_EQ(regex_engine::search<char>(repeat, std::string(50000, 'b'), nullptr).length(0), 50000);
            // Exponential ones, stopped after a while.
            for (const std::regex* re : {&nested_empties, &stars, &empty_groups}) {
                std::atomic<bool> flag{false};
                std::thread raiser([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    flag = true;
                });
                try {
                    regex_engine::search<char>(*re, "aaaaaaaaaa", &flag);
                } catch (const regex_engine::interrupted&) {
                }
                raiser.join();
            }
        });
    }
}

// Matches on several threads at once share one floor that every check reads
// first: each still stops at its own floor, moves when its own stack runs
// short, and polls for its own stop, while short matches beside them go on.
TEST(RegexStackPaths, MatchesOnSeveralThreadsKeepTheirOwn) {
    const auto word = regex_engine::compile<char>("(\\w+)@(\\w+)", false);
    const auto repeat = regex_engine::compile<char>("(a|b)*", false);
    const auto exponential = regex_engine::compile<char>("(a*)*b", false);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> short_ones;
    for (int t = 0; t < 2; ++t)
        short_ones.emplace_back([&] {
            while (!done)
                if (regex_engine::search<char>(word, "mail me@host now", nullptr).str(2) != "host") ++wrong;
        });
    on_small_stack(std::size_t{192} << 10, [&] {
        EXPECT_EQ(regex_engine::search<char>(repeat, std::string(50000, 'b'), nullptr).length(0), 50000);
    });
    {
        std::atomic<bool> flag{false};
        std::thread raiser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            flag = true;
        });
        EXPECT_THROW(regex_engine::search<char>(exponential, std::string(40, 'a'), &flag), regex_engine::interrupted);
        raiser.join();
    }
    {
        using it = regex_engine::checked_iterator<char>;
        const std::string text(20000, 'a');
        std::match_results<it> m;
        const regex_engine::armed_budget limited(regex_engine::stack_here() - (std::uintptr_t{64} << 10), nullptr);
        EXPECT_THROW(std::regex_search(it(text.data()), it(text.data() + text.size()), m, repeat),
                     regex_engine::stack_exhausted);
    }
    done = true;
    for (auto& t : short_ones) t.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
