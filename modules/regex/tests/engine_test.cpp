// The shared engine against the rules it must keep: format escapes, entry
// selection, result equality and lifetime, the replace loop, long subjects,
// interrupts and stack floors.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "engine/automaton.h"
#include "engine/checked_iterator.h"
#include "engine/deep_stack.h"
#include "engine/expression.h"
#include "engine/replace.h"
#include "engine/search.h"
#include "engine/step_guard.h"

namespace {

using regex_engine::compile;
using regex_engine::match_result;

match_result<char> find(const std::string& pattern, const std::string& text) {
    return regex_engine::search<char>(compile<char>(pattern, false), text, nullptr);
}
std::string rep(const std::string& pattern, const std::string& text, const std::string& format) {
    return regex_engine::replace<char>(compile<char>(pattern, false), text, format, nullptr);
}

TEST(RegexEngine, SearchIsUnanchoredAndFillsEveryPart) {
    const auto r = find("b", "abc");
    EXPECT_TRUE(r.ready());
    EXPECT_FALSE(r.empty());
    EXPECT_EQ(r.size(), 1u);
    EXPECT_EQ(r.position(0), 1);
    EXPECT_EQ(r.length(0), 1);
    EXPECT_EQ(r.str(0), "b");
    EXPECT_EQ(r.prefix(), "a");
    EXPECT_EQ(r.suffix(), "c");
}

TEST(RegexEngine, FailedSearchAndUnmatchedEntries) {
    const auto r = find("z", "abc");
    EXPECT_TRUE(r.ready());
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.str(0), "");
    EXPECT_EQ(r.length(0), 0);
    EXPECT_EQ(r.position(0), 3);
    EXPECT_EQ(r.prefix(), "");
    EXPECT_EQ(r.suffix(), "");

    const auto g = find("a(x)?b", "ab");
    EXPECT_EQ(g.size(), 2u);
    EXPECT_EQ(g.str(1), "");
    EXPECT_EQ(g.length(1), 0);
    EXPECT_EQ(g.position(1), 2);
    // Every index at or beyond the size, negative ones too, is the unmatched entry.
    for (std::int64_t n : {std::int64_t{2}, std::int64_t{-1}, INT64_MIN, INT64_MAX}) {
        EXPECT_EQ(g.position(n), 2) << n;
        EXPECT_EQ(g.length(n), 0) << n;
        EXPECT_EQ(g.str(n), "") << n;
    }
}

TEST(RegexEngine, EmptyMatches) {
    const auto r = find("x*", "abc");
    EXPECT_EQ(r.size(), 1u);
    EXPECT_EQ(r.position(0), 0);
    EXPECT_EQ(r.length(0), 0);
    EXPECT_EQ(rep("x*", "abc", "-"), "-a-b-c-");
    EXPECT_EQ(rep("", "", "-"), "-");
    EXPECT_EQ(rep("$", "ab", "-"), "ab-");
}

// Our loop and format expansion against the standard replace, which the rules follow.
TEST(RegexEngine, ReplaceAgreesWithTheStandardReplace) {
    const char* patterns[] = {"a*?", "a|", "(a)|b", "\\b", "(?=a)", "x*", "(\\w)(\\w)?", "^", "$|a", "[ab]+?"};
    const char* texts[] = {"", "a", "aaa", "abab ba", "b a  ab", "xyz"};
    const char* formats[] = {"-", "[$&]", "$1$2", "$`|$'", "$$", "$9$"};
    for (const char* p : patterns)
        for (const char* t : texts)
            for (const char* f : formats)
                EXPECT_EQ(rep(p, t, f), std::regex_replace(std::string(t), std::regex(p), f)) << p << " " << t << " " << f;
}

TEST(RegexEngine, ReplaceSeesTheCharacterBeforeItsStart) {
    // A start anchor holds at the start of the text only; \b sees the character before.
    EXPECT_EQ(rep("^a", "aaa", "-"), "-aa");
    EXPECT_EQ(rep("\\ba", "aa a", "-"), "-a -");
    EXPECT_EQ(rep("z", "abc", "-"), "abc");
}

struct format_case {
    const char* format;
    const char* expected;
};

TEST(RegexEngine, FormatEscapes) {
    // Pattern "(b)(c)" in "abcd": prefix "a", suffix "d", size 3.
    const format_case cases[] = {
        {"[$&]", "a[bc]d"},       {"$$", "a$d"},           {"$`", "aad"},           {"$'", "add"},
        {"$1-$2", "ab-cd"},       {"$0", "abcd"},          {"$01", "abd"},          {"$3", "ad"},
        {"$12", "ad"},            {"$123", "a3d"},         {"$x", "a$xd"},          {"$", "a$d"},
        {"x$", "ax$d"},           {"$$1", "a$1d"},         {"$&$&", "abcbcd"},      {"", "ad"},
        {"no escape", "ano escaped"},
    };
    for (const auto& c : cases) EXPECT_EQ(rep("(b)(c)", "abcd", c.format), c.expected) << c.format;
    // An entry that did not take part expands to nothing.
    EXPECT_EQ(rep("a(x)?b", "ab", "[$1]"), "[]");
    // The prefix of a later match starts where the previous match ended.
    EXPECT_EQ(rep("b", "abab", "<$`>"), "a<a>a<a>");
    EXPECT_EQ(rep("b", "abab", "<$'>"), "a<ab>a<>");
}

TEST(RegexEngine, ResultEqualityComparesTextsOnly) {
    EXPECT_TRUE(find("b", "abc") == find("b", "abc"));
    EXPECT_FALSE(find("z", "abc") == find("y", "xyz!"));
    EXPECT_TRUE(find("z", "abc") == find("q", "other"));
    EXPECT_FALSE(find("z", "abc") == find("a", "abc"));
    EXPECT_FALSE(find("b", "abc") == find("b", "abd"));
    EXPECT_FALSE(find("(b)", "abc") == find("b", "abc"));
    // Different patterns, same texts: equal.
    EXPECT_TRUE(find("b", "abc") == find("[b]", "abc"));
}

TEST(RegexEngine, ResultOutlivesAndIgnoresLaterChangesOfItsText) {
    match_result<char> r;
    {
        std::string text = "hello world";
        r = find("w(or)ld", text);
        text.assign(1000, 'x');
    }
    EXPECT_EQ(r.str(0), "world");
    EXPECT_EQ(r.str(1), "or");
    EXPECT_EQ(r.prefix(), "hello ");
    EXPECT_EQ(r.position(1), 7);
    const match_result<char> copy = r;
    r = match_result<char>{};
    EXPECT_EQ(copy.str(0), "world");
}

TEST(RegexEngine, CompileErrorsCarryTheEngineText) {
    try {
        compile<char>("(a", false);
        FAIL() << "no error";
    } catch (const std::regex_error& e) {
        EXPECT_EQ(std::string(e.what()), "Mismatched '(' and ')' in regular expression");
    }
    // The engine's thread survives the failure.
    EXPECT_EQ(find("a+", "baaa").length(0), 3);
}

TEST(RegexEngine, OptimizedExpressionsMatchAlike) {
    const char* patterns[] = {"a|ab", "(a+)(b*)", "\\d+", "[[:alpha:]]+x?", "(?:ab|a)c"};
    const std::string text = "xx aab abc 123 abcx";
    for (const char* p : patterns) {
        const auto a = regex_engine::search<char>(compile<char>(p, false), text, nullptr);
        const auto b = regex_engine::search<char>(compile<char>(p, true), text, nullptr);
        EXPECT_TRUE(a == b) << p;
        EXPECT_EQ(a.position(0), b.position(0)) << p;
    }
}

// 128 KiB against "(a|b)*" recurse about 75 MB deep, far beyond an ordinary
// thread's stack: it runs on the engine's thread and succeeds.
TEST(RegexEngine, LongSubjectRunsOnTheDeepStack) {
    const std::string text(1 << 17, 'a');
    const auto r = find("(a|b)*", text);
    EXPECT_EQ(r.length(0), 1 << 17);
    EXPECT_EQ(r.str(1), "a");
    EXPECT_GE(regex_engine::deep_stack_size(), std::size_t{1} << 30);
    EXPECT_EQ(rep("(a|b)*", text.substr(0, 1 << 15), "<$1>"), "<a><>");
}

// Below the floor the engine stops with stack_exhausted, unwinding cleanly (the
// sanitizers would see leaks), wherever it runs.
TEST(RegexEngine, StepsBelowTheFloorStopTheMatch) {
    const std::regex re("(a|b)*");
    const std::string text(20000, 'a');
    using it = regex_engine::checked_iterator<char>;
    std::match_results<it> m;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    {
        const regex_engine::armed_budget limited(here - (std::uintptr_t{64} << 10), nullptr);
        EXPECT_THROW(std::regex_search(it(text.data()), it(text.data() + text.size()), m, re),
                     regex_engine::stack_exhausted);
    }
    EXPECT_TRUE(std::regex_search(it(text.data()), it(text.data() + 100), m, re));
}

// A pattern that takes exponential time stops soon after the interrupt flag rises.
TEST(RegexEngine, InterruptStopsAnExponentialMatch) {
    const auto re = compile<char>("(a*)*b", false);
    const std::string text(40, 'a');
    std::atomic<bool> flag{false};
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flag = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(regex_engine::search<char>(re, text, &flag), regex_engine::interrupted);
    raiser.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_THROW(regex_engine::replace<char>(re, text, "x", &flag), regex_engine::interrupted);
    // Cleared, the thread runs the next job normally.
    flag = false;
    EXPECT_EQ(regex_engine::search<char>(re, "aab", &flag).length(0), 3);
}

TEST(RegexEngine, CallersOnSeveralThreadsTakeTurns) {
    const auto re = compile<char>("(\\w+)@(\\w+)", false);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const std::string text = "to u" + std::to_string(t) + "@host" + std::to_string(i) + " now";
                const auto r = regex_engine::search<char>(re, text, nullptr);
                if (r.str(2) == "host" + std::to_string(i)) ++good;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(good, 200);
}

TEST(RegexEngine, WideExpressionsCountUnits) {
    // A surrogate pair is two units; a dot matches the first alone.
    const std::wstring text = {L'a', wchar_t(0xD83D), wchar_t(0xDE00), L'b'};
    const auto r = regex_engine::search<wchar_t>(compile<wchar_t>(L".b", false), text, nullptr);
    EXPECT_EQ(r.position(0), 2);
    EXPECT_EQ(r.length(0), 2);
    const auto d = regex_engine::search<wchar_t>(compile<wchar_t>(L"\\uD83D.", false), text, nullptr);
    EXPECT_EQ(d.length(0), 2);
    EXPECT_EQ(regex_engine::replace<wchar_t>(compile<wchar_t>(L"x*", false), L"ab", L"-", nullptr), L"-a-b-");
}

}  // namespace

namespace {

// Nested repeats of a group that can match nothing take exponential time without
// consuming a character; they stop on the interrupt flag all the same.
TEST(RegexEngine, InterruptStopsNestedEmptyRepeats) {
    const auto re = compile<char>("[ae.^]" + std::string(130, '*') + "\xec^^^^", false);
    std::atomic<bool> flag{false};
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flag = true;
    });
    const auto start = std::chrono::steady_clock::now();
    try {
        regex_engine::search<char>(re, "", &flag);
    } catch (const regex_engine::interrupted&) {
    }
    raiser.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace

namespace {

// Repeat counts and back references too long for the standard compiler's
// arithmetic are refused with its own error kinds; plain digits stay text.
TEST(RegexEngine, HugeNumbersInCountsAndReferencesAreRefused) {
    const std::string many(40, '6');
    EXPECT_THROW(compile<char>("q{2" + many + "}", false), std::regex_error);
    EXPECT_THROW(compile<char>("q{2," + many + "}", false), std::regex_error);
    EXPECT_THROW(compile<char>("(a)\\1" + many, false), std::regex_error);
    EXPECT_THROW(compile<wchar_t>(L"q{99999999999999999999}", false), std::regex_error);
    EXPECT_EQ(find(many, "x" + many).position(0), 1);
    EXPECT_EQ(find("[{" + many + "}]", "{").position(0), 0);
    EXPECT_EQ(find("a{2,3}", "caaa").length(0), 3);
}

}  // namespace

namespace {

// The standard compiler keeps the low 32 bits of a count or a reference, so a
// number beyond an int is refused with the error a number of 19 digits gets;
// numbers that fit, and digits and braces that are text, work as before. The
// same table runs narrow and wide.
enum class outcome { bad_count, bad_reference, engine_error, matches };

struct number_case {
    std::string pattern;
    outcome expected;
    std::string subject = "";
    std::string match = "";
};

template <class Ch>
std::basic_string<Ch> widen(const std::string& s) {
    return std::basic_string<Ch>(s.begin(), s.end());
}

template <class Ch>
std::string compile_error_of(const std::string& pattern) {
    try {
        compile<Ch>(widen<Ch>(pattern), false);
    } catch (const std::regex_error& e) {
        return e.what();
    }
    return "compiled";
}

template <class Ch>
void check_numbers(const char* kind) {
    const std::string many(19, '9');
    const std::string count_text = compile_error_of<Ch>("a{" + many + "}");
    const std::string reference_text = compile_error_of<Ch>("(a)\\" + many);
    ASSERT_EQ(count_text, std::regex_error(std::regex_constants::error_badbrace).what());
    ASSERT_EQ(reference_text, std::regex_error(std::regex_constants::error_backref).what());
    const std::string nul(1, '\0');
    const number_case cases[] = {
        {"^a{4294967297}$", outcome::bad_count},
        {"a{4294967296}", outcome::bad_count},
        {"a{2147483648}", outcome::bad_count},
        {"a{0,2147483648}", outcome::bad_count},
        {"a{1,4294967297}", outcome::bad_count},
        {"a{4294967297,}", outcome::bad_count},
        {"a{3}{4294967297}", outcome::bad_count},
        {"(?:ab){00004294967297}", outcome::bad_count},
        {"\\\\{4294967297}", outcome::bad_count},
        {"[x]\\\\{4294967297}", outcome::bad_count},
        {"(b)\\4294967297", outcome::bad_reference},
        {"(b)\\2147483648", outcome::bad_reference},
        // Numbers that fit reach the engine, and its own limits.
        {"a{2147483647}", outcome::engine_error},
        {"(a)\\2147483647", outcome::engine_error},
        {"^a{3}$", outcome::matches, "aaa", "aaa"},
        {"^a{0000000000000000000000003}$", outcome::matches, "aaa", "aaa"},
        {"a{2,}", outcome::matches, "baaaa", "aaaa"},
        {"a{0,2}b", outcome::matches, "aaab", "aab"},
        {"(b)\\1{2}", outcome::matches, "abbbb", "bbb"},
        // Text: escaped braces, brackets, \c's character, and \0's digits.
        {"\\{4294967297}", outcome::matches, "x{4294967297}", "{4294967297}"},
        {"[{4294967297}]+", outcome::matches, "x{42}", "{42}"},
        {"[\\]{4294967297}]+", outcome::matches, "x]{7}", "]{7}"},
        {"[[:alpha:]{4294967297}]+", outcome::matches, "1ab{9}", "ab{9}"},
        {"a\\c{4294967297}", outcome::matches, "a{4294967297}", "a{4294967297}"},
        {"\\04294967297", outcome::matches, "x" + nul + "4294967297", nul + "4294967297"},
        {"4294967297{2}", outcome::matches, "42949672977", "42949672977"},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(std::string(kind) + " " + c.pattern);
        const std::string error = compile_error_of<Ch>(c.pattern);
        switch (c.expected) {
        case outcome::bad_count:
            EXPECT_EQ(error, count_text);
            break;
        case outcome::bad_reference:
            EXPECT_EQ(error, reference_text);
            break;
        case outcome::engine_error:
            EXPECT_NE(error, "compiled");
            EXPECT_NE(error, count_text);
            EXPECT_NE(error, reference_text);
            break;
        case outcome::matches: {
            ASSERT_EQ(error, "compiled");
            const auto r = regex_engine::search<Ch>(compile<Ch>(widen<Ch>(c.pattern), false), widen<Ch>(c.subject),
                                                     nullptr);
            ASSERT_FALSE(r.empty());
            EXPECT_EQ(r.str(0), widen<Ch>(c.match));
            break;
        }
        }
    }
}

TEST(RegexEngine, NumbersBeyondAnIntAreRefusedNarrowAndWide) {
    check_numbers<char>("narrow");
    check_numbers<wchar_t>("wide");
}

// An expression that can only match at the start of the subject is tried
// there alone; everything else is searched at every position. Either way the
// result is the one the standard search gives over the same subject, entry by
// entry, narrow and wide.
struct anchor_case {
    const char* pattern;
    bool anchored;
};

template <class Ch>
void check_anchors() {
    const anchor_case cases[] = {
        {"^ab", true},
        {"^", true},
        {"^$", true},
        {"(^a)(b)", true},
        {"(?:^a|^b)c", false},
        {"(?:(^a))b", true},
        {"^(a|b)+c", true},
        {"^a|b", false},
        {"b|^a", false},
        {"(^a|b)", false},
        {"(^a)*b", false},
        {"(?:^a)?b", false},
        {"a^", false},
        {"\\^a", false},
        {"[\\^]a", false},
        {"[^a]b", false},
        {"\\ba", false},
        {"(?=^)a", false},
        {"(?!x)^a", false},
        {"$^", false},
        {"^\\d{2}-(\\w+)$", true},
        {"^(a)\\1", true},
    };
    const char* subjects[] = {"", "a", "ab", "abc", "bc", "xab", "ac", "bbc", "\nab", "a\nb", "^a", "12-ab",
                              "aa", "abab", "x^a", "ba"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto re = compile<Ch>(widen<Ch>(c.pattern), false);
        EXPECT_EQ(regex_engine::anchored_at_start(re), c.anchored);
        for (const char* subject : subjects) {
            SCOPED_TRACE(subject);
            const auto text = widen<Ch>(subject);
            const auto r = regex_engine::search<Ch>(re, text, nullptr);
            std::match_results<const Ch*> plain;
            const bool found = std::regex_search(text.data(), text.data() + text.size(), plain, re);
            ASSERT_EQ(!r.empty(), found);
            if (!found) continue;
            ASSERT_EQ(r.size(), plain.size());
            for (std::size_t i = 0; i < plain.size(); ++i) {
                const auto n = static_cast<std::int64_t>(i);
                EXPECT_EQ(r.str(n), plain.str(i));
                if (plain[i].matched) {
                    EXPECT_EQ(r.position(n), plain.position(i));
                }
            }
        }
    }
}

TEST(RegexEngine, AnchoredExpressionsAreTriedAtTheStartAloneNarrowAndWide) {
    check_anchors<char>();
    check_anchors<wchar_t>();
}

}  // namespace
