// The sorts of arrays and lists against the standard library's, on random data,
// and with comparators that are no strict weak ordering or that fail midway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "type_ext/registry.h"
#include "type_ext/sequence/sort.h"

namespace sort_test {

namespace {

using qx_impl::any;

// A key and where the element started, so that order among equal keys shows.
struct item {
    // What the ordering comparators look at; several elements may share a key.
    int key;
    // Index in the unsorted input, different for each element of one vector, so sorting by it
    // brings the input back exactly.
    int origin;
    bool operator==(const item&) const = default;
};

// Keys run from 0 to keys - 1, so keys must be at least 1. A small count forces ties: 5000
// elements over 2 keys leave about 2500 equal to each other on either side.
std::vector<item> random_items(std::mt19937& gen, std::size_t n, int keys) {
    std::uniform_int_distribution<int> key(0, keys - 1);
    std::vector<item> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = {key(gen), static_cast<int>(i)};
    return v;
}

// Drops the origins, so two results that differ only in the order of equal keys compare as the
// same.
std::vector<int> keys_of(const std::vector<item>& v) {
    std::vector<int> k;
    for (const item& i : v) k.push_back(i.key);
    return k;
}

// Sizes around the insertion threshold and past the depth limit's reach.
const std::size_t sizes[] = {0, 1, 2, 3, 15, 16, 17, 33, 100, 1000, 5000};

TEST(ArraySort, SortsLikeTheStandardSortOnRandomData) {
    // The fixed seed makes a failing input come back on the next run.
    std::mt19937 gen(20261215);
    for (std::size_t n : sizes) {
        // Two keys give almost nothing but ties, ten give many, and a million leave few even among
        // 5000 elements.
        for (int keys : {2, 10, 1000000}) {
            const std::vector<item> input = random_items(gen, n, keys);
            auto less = [](const item& a, const item& b) { return a.key < b.key; };
            // Each sort works in place, so each needs its own copy of the same input.
            std::vector<item> ours = input, stable = input, standard = input;
            qx_impl::sequence_sort::sort(ours.begin(), ours.end(), less);
            std::stable_sort(stable.begin(), stable.end(), less);
            std::sort(standard.begin(), standard.end(), less);
            // Only keys are compared here, because std::stable_sort keeps ties in input order and
            // an unstable sort need not.
            EXPECT_EQ(keys_of(ours), keys_of(stable)) << n << " elements, " << keys << " keys";
            // Step for step the standard sort: equal keys end in the same order.
            EXPECT_EQ(ours, standard) << n << " elements, " << keys << " keys";
        }
    }
}

TEST(ArraySort, SortsDataThatDefeatsMedianOfThree) {
    // Organ pipe and sawtooth shapes drive the partition to its depth limit,
    // where the heap sort takes over.
    for (std::size_t n : {64u, 1000u, 4096u}) {
        std::vector<int> pipe(n), saw(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Rises to the middle and falls again: n = 8 would give 0 1 2 3 4 3 2 1.
            pipe[i] = static_cast<int>(i < n / 2 ? i : n - i);
            saw[i] = static_cast<int>(i % 7);
        }
        // Pointers, so that the loop sorts the two vectors themselves and not copies; the expected
        // result must be copied out before that happens.
        for (std::vector<int>* v : {&pipe, &saw}) {
            std::vector<int> want = *v;
            std::sort(want.begin(), want.end());
            auto less = [](int a, int b) { return a < b; };
            qx_impl::sequence_sort::sort(v->begin(), v->end(), less);
            // Equal ints can't be told apart, so whole vectors can be compared whatever order the
            // ties ended in.
            EXPECT_EQ(*v, want);
        }
    }
}

// Comparators that break the ordering's rules: the sort ends, stays in the
// range (the sanitizer build checks the reads) and keeps every element.
TEST(ArraySort, SurvivesComparatorsThatAreNoStrictWeakOrdering) {
    // One generator feeds both the inputs and the random comparator below, so the number of
    // comparisons a sort makes also shifts the inputs of the later sizes.
    std::mt19937 gen(7);
    for (std::size_t n : sizes) {
        const std::vector<item> input = random_items(gen, n, 5);
        // std::function gives the lambdas one common type, so they fit in one vector. Each breaks
        // irreflexivity or consistency: with <= two items of key 3 each come before the other, and
        // != says the same of any two different keys.
        std::vector<std::function<bool(const item&, const item&)>> comparators = {
            [](const item& a, const item& b) { return a.key <= b.key; },
            [](const item&, const item&) { return true; },
            [&gen](const item&, const item&) { return (gen() & 1) != 0; },
            [](const item& a, const item& b) { return a.key != b.key; },
        };
        for (auto& cmp : comparators) {
            std::vector<item> v = input;
            qx_impl::sequence_sort::sort(v.begin(), v.end(), cmp);
            std::vector<item> got = v, want = input;
            // The result's order means nothing under these comparators. Origins are unique and
            // rise in the input, so sorting back by them must give the input again; a lost or
            // doubled element shows as a difference.
            auto by_origin = [](const item& a, const item& b) { return a.origin < b.origin; };
            std::sort(got.begin(), got.end(), by_origin);
            EXPECT_EQ(got, want) << n << " elements";
        }
    }
}

// --- through the registered members, on script values --------------------------

any num(std::int64_t n) { return any::make<qx::numeric>(n); }

// The value must hold a numeric; the tests compare plain integers rather than script values.
std::int64_t as_int(const any& v) { return v.const_val<qx::numeric>().as_integer(); }

// Sets up the extensions before the lookup, so a member is found whichever test runs first. It is
// called for each lookup and so has to bear repetition.
any member(const std::shared_ptr<qx::name_space>& ns, std::string_view name) {
    qx_impl::init_extensions();
    return ns->scope->get_var(name);
}

// The callables take their arguments by non-const reference, hence a named vector. Copying a list
// value into it still refers to the same list: the tests read the sorted elements from their own
// variable afterwards.
any call(const any& f, std::vector<any> args) { return f.const_val<qx::callable>().func(args); }

// A native comparator on numbers: first part ascending; it throws at call
// number fail_at (0: never).
any number_comparator(int fail_at, int* calls) {
    // The lambda copies the pointer, not the counter, so the caller's int must outlive the
    // callable.
    return any::make<qx::callable>(qx::callable{[=](qx::args_type& a) -> any {
        // The count rises before the test, so it equals fail_at when the exception leaves.
        // Starting from 0 it is at least 1 here, which is why a fail_at of 0 never matches.
        if (++*calls == fail_at) throw std::runtime_error("comparator failed");
        // Integer division drops the last three digits: 3004 and 3017 both become 3 and tie, while
        // 2999 becomes 2 and goes first.
        return any::make<bool>(as_int(a[0]) / 1000 < as_int(a[1]) / 1000);
    }});
}

TEST(ListSort, IsStableLikeTheStandardStableSort) {
    std::mt19937 gen(99);
    const any sort = member(qx_impl::list_ext, "sort");
    for (std::size_t n : sizes) {
        // Key in the thousands, origin below: the comparator sees the key only.
        std::vector<std::int64_t> input;
        std::uniform_int_distribution<int> key(0, 9);
        // Key 4 at index 12 becomes 4012.
        for (std::size_t i = 0; i < n; ++i) input.push_back(key(gen) * 1000 + static_cast<std::int64_t>(i));
        any l = any::make<qx::list_type>();
        for (auto x : input) l.val<qx::list_type>().push_back(num(x));
        int calls = 0;
        call(sort, {l, number_comparator(0, &calls)});
        std::vector<std::int64_t> want = input, got;
        // Must divide just as number_comparator does, so that both sorts see the same ties and can
        // differ only in how they order them.
        std::stable_sort(want.begin(), want.end(), [](auto a, auto b) { return a / 1000 < b / 1000; });
        for (const any& e : l.const_val<qx::list_type>()) got.push_back(as_int(e));
        EXPECT_EQ(got, want) << n << " elements";
    }
}

TEST(ListSort, ComparatorFailingMidwayKeepsEveryElement) {
    const any sort = member(qx_impl::list_ext, "sort");
    std::mt19937 gen(3);
    // Each number must be within the count of comparisons the sort makes on 500 elements, or
    // nothing is thrown and the case fails.
    for (int fail_at : {1, 2, 7, 100, 1500}) {
        any l = any::make<qx::list_type>();
        std::vector<std::int64_t> input;
        for (int i = 0; i < 500; ++i) input.push_back(static_cast<std::int64_t>(gen() % 10000));
        for (auto x : input) l.val<qx::list_type>().push_back(num(x));
        int calls = 0;
        EXPECT_ANY_THROW(call(sort, {l, number_comparator(fail_at, &calls)}));
        // The sort must not ask the comparator again once it has thrown.
        EXPECT_EQ(calls, fail_at);
        std::vector<std::int64_t> got;
        for (const any& e : l.const_val<qx::list_type>()) got.push_back(as_int(e));
        // The order after a failure is left open, so both sides are sorted and only the values and
        // how often each occurs must match.
        std::sort(got.begin(), got.end());
        std::sort(input.begin(), input.end());
        EXPECT_EQ(got, input) << "failing at call " << fail_at;
    }
}

TEST(ListSort, SurvivesComparatorsThatAreNoStrictWeakOrdering) {
    const any sort = member(qx_impl::list_ext, "sort");
    std::mt19937 gen(11);
    const any loose = any::make<qx::callable>(qx::callable{
        [](qx::args_type& a) { return any::make<bool>(as_int(a[0]) <= as_int(a[1])); }});
    const any random = any::make<qx::callable>(qx::callable{
        [&gen](qx::args_type&) { return any::make<bool>((gen() & 1) != 0); }});
    for (std::size_t n : sizes) {
        std::vector<std::int64_t> input;
        // Just seven different values, so ties are plentiful and the <= comparator often claims
        // that each of two elements precedes the other.
        for (std::size_t i = 0; i < n; ++i) input.push_back(static_cast<std::int64_t>(gen() % 7));
        for (const any& f : {loose, random}) {
            any l = any::make<qx::list_type>();
            for (auto x : input) l.val<qx::list_type>().push_back(num(x));
            call(sort, {l, f});
            std::vector<std::int64_t> got, want = input;
            for (const any& e : l.const_val<qx::list_type>()) got.push_back(as_int(e));
            // These values carry no origin, so the check is that each value still occurs as often
            // as before.
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << n << " elements";
        }
    }
}

TEST(ListSort, NonCallableComparatorFailsAndKeepsBothElements) {
    const any sort = member(qx_impl::list_ext, "sort");
    // Two elements are the fewest that need a comparison, which is when the comparator is first
    // used.
    any l = any::make<qx::list_type>(qx::list_type{num(2), num(1)});
    try {
        call(sort, {l, num(5)});
        // Records the failure without leaving the test, so the size check below still runs.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Runtime Error: Invoke non-callable object.");
    }
    EXPECT_EQ(l.const_val<qx::list_type>().size(), 2u);
    // One element: the comparator is never looked at.
    any one = any::make<qx::list_type>(qx::list_type{num(1)});
    EXPECT_NO_THROW(call(sort, {one, num(5)}));
}

TEST(ArraySort, ComparatorFailingMidwayLeavesTheArrayAsItWas) {
    const any sort = member(qx_impl::array_ext, "sort");
    std::vector<std::int64_t> input;
    // Spreads values without a generator: 0, 1917, 833, 2750 and so on. They are all different,
    // since 3001 is prime, doesn't divide 7919 and is larger than any i here.
    for (int i = 0; i < 300; ++i) input.push_back((i * 7919) % 3001);
    any a = any::make<qx::array_type>();
    for (auto x : input) a.val<qx::array_type>().push_back(num(x));
    int calls = 0;
    EXPECT_ANY_THROW(call(sort, {a, number_comparator(40, &calls)}));
    std::vector<std::int64_t> got;
    for (const any& e : a.const_val<qx::array_type>()) got.push_back(as_int(e));
    // Stricter than the list's case: the order must match too, so no trace of the partial sort may
    // show in the script's array.
    EXPECT_EQ(got, input);
}

TEST(ArraySort, ComparatorAnswerMustBeABoolean) {
    const any sort = member(qx_impl::array_ext, "sort");
    any a = any::make<qx::array_type>(qx::array_type{num(2), num(1)});
    // A number is not read as true or false, and an empty answer is not read as false; both must
    // raise the same error.
    const any answers_number = any::make<qx::callable>(qx::callable{[](qx::args_type&) { return num(1); }});
    const any answers_nothing = any::make<qx::callable>(qx::callable{[](qx::args_type&) { return any(); }});
    // Both rounds use the same array, so the first error has to leave its two elements in place
    // for the second to reach a comparison.
    for (const any& f : {answers_number, answers_nothing}) {
        try {
            call(sort, {a, f});
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Rondo Error:E0006");
        }
    }
}

}  // namespace

}  // namespace sort_test
