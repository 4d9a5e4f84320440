// The reads of layouts the code base does not own (quenscript/foreign_layouts.h):
// each agrees with the public interface here, its check says so, and its
// fallback, forced, gives the same answers through the public interface or
// misses where its callers take their general path, so a script runs the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "quenscript/foreign_layouts.h"
#include "quenscript/sequence_iterators.h"
#include "quenscript/value.h"
#include "runtime/runtime.h"
#include "statement/compiled/holds.h"
#include "support/snippet_run.h"
#include "type_ext/stream/close_on_exec.h"

namespace foreign_layouts_test {

namespace {

using qx::numeric;
using qx_impl::any;
namespace foreign = qx::foreign;

// Every read takes its fallback while one lives.
struct forced_fallbacks {
    forced_fallbacks() { foreign::force_fallbacks(true); }
    ~forced_fallbacks() { foreign::force_fallbacks(false); }
    forced_fallbacks(const forced_fallbacks&) = delete;
    forced_fallbacks& operator=(const forced_fallbacks&) = delete;
};

TEST(ForeignLayouts, EveryCheckAgreesHere) {
    EXPECT_TRUE(foreign::check_deque_blocks());
    EXPECT_TRUE(foreign::check_list_nodes());
    EXPECT_TRUE(foreign::check_holder_words());
    EXPECT_TRUE(foreign::check_filebuf_descriptor());
    EXPECT_EQ(foreign::deque_reach_missing, 0u);
    EXPECT_TRUE(foreign::list_nodes_trusted);
}

// Arrays in the shapes a script leaves them: grown at either end past a block,
// shrunk from either end. Each place, and places past the end, both ways.
TEST(ForeignLayouts, DequeReadsGiveWhatIndexingGives) {
    std::vector<qx::array_type> shapes(5);
    for (int k = 0; k < 200; ++k) shapes[1].push_back(any::make<numeric>(k));
    for (int k = 0; k < 130; ++k) shapes[2].push_front(any::make<numeric>(k));
    for (int k = 0; k < 300; ++k) shapes[3].push_back(any::make<numeric>(k));
    for (int k = 0; k < 70; ++k) shapes[3].pop_front();
    for (int k = 0; k < 128; ++k) shapes[4].push_back(any::make<numeric>(k));
    for (int k = 0; k < 128; ++k) shapes[4].pop_back();
    for (const bool forced : {false, true}) {
        const forced_fallbacks* force = forced ? new forced_fallbacks : nullptr;
        for (std::size_t n = 0; n < shapes.size(); ++n) {
            const qx::array_type& arr = shapes[n];
            for (std::uint64_t at = 0; at < arr.size() + 70; ++at) {
                const any* want = at < arr.size() ? &arr[at] : nullptr;
                EXPECT_EQ(foreign::deque_at(arr, at), want) << forced << " " << n << " " << at;
                EXPECT_EQ(foreign::deque_reach_or_miss(arr, at), forced ? nullptr : want) << n << " " << at;
            }
            EXPECT_EQ(foreign::deque_at(arr, (std::uint64_t{1} << 63) - 1), nullptr) << forced << " " << n;
        }
        delete force;
    }
}

// Each node has a serial of its own, which the fallback does not read.
TEST(ForeignLayouts, ListNodesCarryTheirSerials) {
    qx::list_type l;
    for (int k = 0; k < 4; ++k) l.push_back(any::make<numeric>(k));
    std::vector<std::uint64_t> serials;
    for (auto it = l.cbegin(); it != l.cend(); ++it) serials.push_back(qx::node_serial(it));
    for (std::size_t a = 0; a < serials.size(); ++a) {
        EXPECT_NE(serials[a], 0u);
        for (std::size_t b = a + 1; b < serials.size(); ++b) EXPECT_NE(serials[a], serials[b]);
    }
    EXPECT_EQ(foreign::list_node(l.cbegin()), foreign::list_node(l.begin()));
    const forced_fallbacks force;
    EXPECT_EQ(foreign::list_node(l.cbegin()), nullptr);
    EXPECT_EQ(qx::node_serial(l.cbegin()), 0u);
}

// The words learnt are the ones this core's holders carry, and no other
// type's; with no word known, the type tests still answer as any::is does.
TEST(ForeignLayouts, HolderWordsTellTheHolders) {
    // Shared and private holders of numbers and booleans, a constant one, and
    // holders of other types.
    const any values[] = {any(), any::make<numeric>(0), any::make<numeric>(2.5), any::make_constant<numeric>(7),
                          any::make<bool>(false), any::make<std::string>("1"), any::make<qx::array_type>()};
    for (const any& v : values) {
        if (!v.content) continue;
        const void* word = foreign::first_word(v.content->data);
        EXPECT_EQ(word == foreign::holders.number, v.is<numeric>()) << v.to_string();
        EXPECT_EQ(word == foreign::holders.boolean, v.is<bool>()) << v.to_string();
        EXPECT_NE(word, foreign::holders.callable) << v.to_string();
    }
    for (const bool forced : {false, true}) {
        const forced_fallbacks* force = forced ? new forced_fallbacks : nullptr;
        EXPECT_EQ(foreign::holders.number == nullptr, forced);
        for (const any& v : values) {
            EXPECT_EQ(qx::compiled::holds<numeric>(v), v.is<numeric>()) << forced << " " << v.to_string();
            EXPECT_EQ(qx::compiled::holds<bool>(v), v.is<bool>()) << forced << " " << v.to_string();
        }
        delete force;
    }
}

// Two target types: one kept on the heap, one in the wrapper's own store.
struct big_target {
    std::int64_t pad[6] = {};
    int operator()() const { return 1; }
};
struct small_target {
    const int* first;
    int operator()() const { return *first; }
};

TEST(ForeignLayouts, FunctionWordsAreLearntPerTargetType) {
    using wrapper = std::function<int()>;
    const wrapper big_probe{big_target{}};
    const std::uintptr_t big = foreign::manager_if_first(big_probe, big_probe.target<big_target>());
    const int seven = 7;
    const wrapper small_probe{small_target{&seven}};
    const std::uintptr_t small = foreign::manager_if_first(small_probe, &seven);
    ASSERT_NE(big, foreign::unknown_word);
    ASSERT_NE(small, foreign::unknown_word);
    EXPECT_NE(big, small);
    // Another wrapper of the type carries the word; its first word is the target.
    const wrapper other{big_target{}};
    EXPECT_EQ(foreign::manager_of(other), big);
    EXPECT_EQ(foreign::first_pointer<big_target>(other), other.target<big_target>());
    const int eight = 8;
    const wrapper other_small{small_target{&eight}};
    EXPECT_EQ(foreign::manager_of(other_small), small);
    EXPECT_EQ(foreign::first_pointer<int>(other_small), &eight);
    // A probe whose first word is not what it should be learns nothing: no
    // wrapper then matches, and callers ask target().
    EXPECT_EQ(foreign::manager_if_first(big_probe, &seven), foreign::unknown_word);
    EXPECT_EQ(foreign::manager_if_first(wrapper{}, nullptr), foreign::unknown_word);
}

class ForeignFilebuf : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/qx_foreign_XXXXXX";
        const int fd = ::mkstemp(path.data());
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    void TearDown() override { ::unlink(path.c_str()); }
    std::string path;
};

TEST_F(ForeignFilebuf, DescriptorIsTheOpenFiles) {
    std::ofstream out(path);
    ASSERT_TRUE(out.is_open());
    const int fd = foreign::filebuf_descriptor(*out.rdbuf());
    ASSERT_GE(fd, 0);
    struct stat by_fd, by_path;
    ASSERT_EQ(::fstat(fd, &by_fd), 0);
    ASSERT_EQ(::stat(path.c_str(), &by_path), 0);
    EXPECT_EQ(by_fd.st_ino, by_path.st_ino);
    EXPECT_EQ(by_fd.st_dev, by_path.st_dev);
    qx_impl::close_on_exec(out);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    std::filebuf closed;
    EXPECT_EQ(foreign::filebuf_descriptor(closed), -1);
}

TEST_F(ForeignFilebuf, FallbackLeavesTheFileAsItIs) {
    std::ofstream out(path);
    ASSERT_TRUE(out.is_open());
    const int fd = foreign::filebuf_descriptor(*out.rdbuf());
    ASSERT_GE(fd, 0);
    const forced_fallbacks force;
    EXPECT_EQ(foreign::filebuf_descriptor(*out.rdbuf()), -1);
    qx_impl::close_on_exec(out);
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

// A program over arrays (fused loops, element reads and stores, foreach),
// lists (iterators across changes) and callables (sorts, calls): the same
// outcome with every fallback forced.
const char* const program = R"(var a = {}
for i = 0, i < 300, ++i
    a[i] = i % 7
end
var marks = {}
for i = 0, i < 150, ++i
    marks[i] = false
end
for i = 2, i < 150, ++i
    if !marks[i]
        for j = i * i, j < 150, j += i
            marks[j] = true
        end
    end
end
var primes = 0
foreach m in marks
    if !m
        primes += 1
    end
end
var sum = 0
foreach x in a
    sum += x
end
for i = 0, i < 300, ++i
    a[i] += 1
end
var l = {5, 3, 8, 1}.to_list()
var it = l.begin
it.next()
l.push_front(0)
l.insert(it, 4)
var seen = it.data
var b = {9, 2, 7, 4, 1}
b.sort([](x, y) -> x < y)
function twice(x)
    return x * 2
end
var calls = 0
for i = 0, i < 50, ++i
    calls += twice(i)
end
var result = to_string(a[299]) + " " + to_string(sum) + " " + to_string(primes) + " " + to_string(seen)
result += " " + to_string(l) + " " + to_string(b) + " " + to_string(calls)
)";

std::string outcome() {
    return qx_test::run_snippet(
        program, "result", true,
        [](qx::runtime_type& rt, const qx::expr_tree& tree) { return rt.parse_expr(tree.root).to_string(); },
        [](qx::domain_manager&, std::ostream&) {});
}

TEST(ForeignLayouts, AProgramRunsTheSameOnEveryFallback) {
    const std::string usual = outcome();
    EXPECT_EQ(usual, "6 897 37 3 list => {0, 5, 4, 3, 8, 1} {1, 2, 4, 7, 9} 2450");
    const forced_fallbacks force;
    EXPECT_EQ(outcome(), usual);
}

}  // namespace

}  // namespace foreign_layouts_test
