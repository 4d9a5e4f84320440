// The stack of scopes keeps elements popped as they are (a call's scope with
// its names) for the next push at their place: an ordinary push must never see
// what such an element kept, a call's push must see exactly what it kept, at
// any depth, through relocations and after any order of pushes and pops.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "runtime/scope_stack.h"

namespace kept_stack_test {

namespace {

struct element {
    int names = 0;  // what a kept scope keeps; 0: nothing
    int values = 0;
    bool has_kept_names() const noexcept { return names != 0; }
    void forget_names() noexcept { names = 0; }
    std::size_t size() const noexcept { return static_cast<std::size_t>(values); }
    void clear() noexcept {
        values = 0;
        names = 0;
    }
};

using stack = qx::retaining_stack<element, 4>;

TEST(KeptStack, PushesSeeWhatWasKeptOnlyWhereTheyMay) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        stack s;
        // What each place above the innermost one keeps, as the pushes must find it.
        std::vector<int> kept;
        int next_name = 1;
        for (int step = 0; step < 4000; ++step) {
            const unsigned op = rng() % 10;
            const std::size_t at = s.size();
            if (kept.size() <= at) kept.resize(at + 1, 0);
            if (op < 3 || s.empty()) {
                element& e = s.emplace_back();
                ASSERT_EQ(e.names, 0) << "ordinary push at " << at << ", seed " << seed;
                kept[at] = 0;
                e.values = 1;
            } else if (op < 6) {
                element& e = s.emplace_back_keeping();
                ASSERT_EQ(e.names, kept[at]) << "call push at " << at << ", seed " << seed;
                kept[at] = 0;
                e.names = 0;
                e.values = 1;
            } else if (op < 8) {
                s.pop_back();
            } else if (op < 9) {
                element& e = s.back();
                e.values = 0;
                e.names = next_name++;
                kept[s.size() - 1] = e.names;
                s.pop_back_as_is();
            } else {
                s.reserve(s.capacity() + 1 + rng() % 40);
            }
        }
    }
}

TEST(KeptStack, GrowingPastKeptElementsKeepsThem) {
    stack s;
    for (int i = 0; i < 3; ++i) s.emplace_back().values = 1;
    s.back().values = 0;
    s.back().names = 7;
    s.pop_back_as_is();
    s.pop_back();
    for (int i = 1; i < 200; ++i) {  // relocates past it
        element& e = s.emplace_back_keeping();
        EXPECT_EQ(e.names, i == 2 ? 7 : 0) << i;
        e.names = 0;
        e.values = 1;
    }
    for (int i = 0; i < 197; ++i) s.pop_back();
    s.back().values = 0;
    s.back().names = 9;
    s.pop_back_as_is();
    s.reserve(5000);
    EXPECT_EQ(s.emplace_back_keeping().names, 9);
}

}  // namespace

}  // namespace kept_stack_test
