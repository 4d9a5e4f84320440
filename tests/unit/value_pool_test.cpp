// Block pools of records, holders and array blocks: last in first out, grown by chunks cut on
// demand, and stepped around whenever another thread could be using values, with
// blocks given back there waiting on the hand-back list.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "quenscript/value.h"

namespace value_pool_test {

// One payload type per test, so each test starts from a pool nobody else used.
template <int N>
struct probe {
    long payload[4] = {N, 0, 0, 0};
};

namespace {

using qx_impl::any;
using value_pool_test::probe;

template <int N>
auto& pool_of() {
    return any::holder<probe<N>>::allocator;
}

auto& record_pool() { return any::allocator; }

// Raises the worker-thread counter for one scope.
struct worker_running {
    worker_running() { qx::global_thread_counter.fetch_add(1); }
    ~worker_running() { qx::global_thread_counter.fetch_sub(1); }
};

TEST(ValuePool, FirstValueCutsTheFirstChunk) {
    auto& pool = pool_of<0>();
    EXPECT_EQ(pool.chunk_count(), 0u);
    any v = any::make<probe<0>>();
    EXPECT_EQ(pool.chunk_count(), 1u);
    EXPECT_EQ(pool.uncut_blocks(), pool.first_chunk_blocks() - 1);
    EXPECT_TRUE(pool.owns(v.content->data));
}

TEST(ValuePool, LastFreedBlockIsReusedFirst) {
    auto& pool = pool_of<1>();
    any a = any::make<probe<1>>(), b = any::make<probe<1>>();
    void* holder_a = a.content->data;
    void* record_a = a.content;
    b.recycle();
    a.recycle();  // freed last
    EXPECT_EQ(pool.free_blocks(), 2u);

    any c = any::make<probe<1>>();
    EXPECT_EQ(static_cast<void*>(c.content->data), holder_a);
    EXPECT_EQ(static_cast<void*>(c.content), record_a);

    // duplicate takes its block from the same pool.
    any d = qx::clone(c);
    EXPECT_EQ(pool.free_blocks(), 0u);
    EXPECT_TRUE(pool.owns(d.content->data));
}

// A big container takes every block from the chunks, which grow geometrically,
// and gives every block back to the pool.
TEST(ValuePool, BigContainersStayInTheChunks) {
    auto& pool = pool_of<2>();
    constexpr std::size_t count = 100000;
    any list = any::make<qx::list_type>();
    auto& items = list.val<qx::list_type>();
    for (std::size_t i = 0; i < count; ++i) items.push_back(any::make<probe<2>>());
    std::set<const void*> blocks;
    bool all_owned = true;
    for (const any& v : items) {
        blocks.insert(v.content->data);
        // (Records may also be heap blocks that earlier tests handed back.)
        all_owned = all_owned && pool.owns(v.content->data);
    }
    EXPECT_TRUE(all_owned);
    EXPECT_EQ(blocks.size(), count);
    EXPECT_LE(pool.chunk_count(), 20u);
    const std::size_t chunks = pool.chunk_count();

    list.recycle();
    EXPECT_EQ(pool.free_blocks(), count);
    std::vector<any> again;
    for (std::size_t i = 0; i < count; ++i) again.push_back(any::make<probe<2>>());
    EXPECT_EQ(pool.chunk_count(), chunks);  // reused, not grown
    EXPECT_EQ(pool.free_blocks(), 0u);
}

TEST(ValuePool, RaisedThreadCounterLeavesTheFreeListsAlone) {
    auto& pool = pool_of<3>();
    any before = any::make<probe<3>>();
    any list = any::make<qx::list_type>();
    list.val<qx::list_type>().push_back(any::make<qx::numeric>(1));
    const auto free_holders = pool.free_blocks(), free_records = record_pool().free_blocks(),
               free_numbers = any::holder<qx::numeric>::allocator.free_blocks();
    const auto uncut = pool.uncut_blocks();
    void* pooled = before.content->data;
    {
        worker_running w;
        std::vector<any> made;
        for (int i = 0; i < 40; ++i) made.push_back(any::make<probe<3>>());
        made.push_back(qx::clone(list));
        made.push_back(any::make<qx::numeric>(2.5L));
        for (const any& v : made) EXPECT_FALSE(record_pool().owns(v.content));
        EXPECT_FALSE(pool.owns(made.front().content->data));
        before.recycle();  // made from the pool, handed back
        made.clear();
        EXPECT_EQ(pool.free_blocks(), free_holders);
        EXPECT_EQ(pool.uncut_blocks(), uncut);
        EXPECT_EQ(record_pool().free_blocks(), free_records);
        EXPECT_EQ(any::holder<qx::numeric>::allocator.free_blocks(), free_numbers);
        EXPECT_EQ(pool.handed_back_blocks(), 41u);
    }
    // Once the free list runs dry the handed-back blocks, heap ones among them, are taken over.
    std::vector<any> after;
    std::set<void*> blocks;
    for (std::size_t i = 0; i < free_holders + 41; ++i) {
        after.push_back(any::make<probe<3>>());
        blocks.insert(after.back().content->data);
    }
    EXPECT_EQ(pool.handed_back_blocks(), 0u);
    EXPECT_EQ(pool.uncut_blocks(), uncut);
    EXPECT_TRUE(blocks.count(pooled));
}

TEST(ValuePool, OtherThreadsNeverTouchTheFreeLists) {
    auto& pool = pool_of<4>();
    any from_main = any::make<probe<4>>();
    any shared_list = any::make<qx::list_type>();
    const auto free_holders = pool.free_blocks(), free_records = record_pool().free_blocks(),
               uncut = pool.uncut_blocks();
    std::thread worker([&] {
        std::vector<any> made;
        for (int i = 0; i < 100; ++i) {
            made.push_back(any::make<probe<4>>());
            made.push_back(any::make<qx::numeric>(i));
        }
        any copy = qx::clone(made.front());
        made.clear();
        from_main.recycle();  // taken from the pool on the main thread, handed back here
        shared_list.recycle();
    });
    worker.join();
    EXPECT_EQ(from_main.content, nullptr);
    EXPECT_EQ(pool.free_blocks(), free_holders);
    EXPECT_EQ(pool.uncut_blocks(), uncut);
    EXPECT_EQ(record_pool().free_blocks(), free_records);
    EXPECT_EQ(pool.handed_back_blocks(), 102u);
}

// Several threads handing blocks back at once lose none of them.
TEST(ValuePool, ConcurrentHandBacksLoseNothing) {
    // Pools keep their chunks for the process's life: static, so they stay reachable.
    static qx::allocator_type<std::int64_t, 8> pool;
    constexpr int threads = 4, each = 2000;
    std::vector<std::int64_t*> blocks;
    for (int i = 0; i < threads * each; ++i) blocks.push_back(pool.alloc(i));
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < threads) std::this_thread::yield();
            for (int i = 0; i < each; ++i) pool.free(blocks[t * each + i]);
        });
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(pool.handed_back_blocks(), static_cast<std::size_t>(threads * each));
    EXPECT_EQ(pool.free_blocks(), 0u);
    std::set<std::int64_t*> taken;
    for (int i = 0; i < threads * each; ++i) taken.insert(pool.alloc(0));
    EXPECT_EQ(taken, std::set<std::int64_t*>(blocks.begin(), blocks.end()));
    for (std::int64_t* b : taken) pool.free(b);
}

TEST(ValuePool, PoolTemplate) {
    static qx::allocator_type<std::int64_t, 4> pool;
    EXPECT_EQ(pool.chunk_count(), 0u);
    EXPECT_EQ(pool.uncut_blocks(), 0u);
    // Chunks of 4, 8, 16... blocks, each cut only as far as it is used.
    std::vector<std::int64_t*> made;
    for (int i = 0; i < 5; ++i) made.push_back(pool.alloc(i));
    EXPECT_EQ(pool.chunk_count(), 2u);
    EXPECT_EQ(pool.uncut_blocks(), 7u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(*made[i], i);
        EXPECT_TRUE(pool.owns(made[i]));
    }
    pool.free(made[1]);
    EXPECT_EQ(pool.alloc(9), made[1]);  // last in, first out
    EXPECT_EQ(*made[1], 9);

    // A heap block is as good as a pooled one.
    std::int64_t* heap = new (::operator new(sizeof(std::int64_t))) std::int64_t(0);
    EXPECT_FALSE(pool.owns(heap));
    pool.free(heap);
    EXPECT_EQ(pool.free_blocks(), 1u);
    EXPECT_EQ(pool.alloc(3), heap);

    // A constructor that throws gives its block back.
    struct throws {
        void* link;
        explicit throws(int) { throw 1; }
    };
    static qx::allocator_type<throws, 2> failing;
    EXPECT_THROW(failing.alloc(0), int);
    EXPECT_EQ(failing.free_blocks(), 1u);

    for (std::int64_t* b : made) pool.free(b);
    pool.free(heap);
    EXPECT_EQ(pool.free_blocks(), 6u);
    EXPECT_LE(sizeof(pool), 64u);
    static_assert(std::is_trivially_destructible_v<qx::allocator_type<std::int64_t, 4>>);
}

// Once a pool has filled its smaller chunks, each chunk of the largest size
// is one huge page's span: its first block right after the chunk's header at
// a huge page boundary, its last block inside the same span.
TEST(ValuePool, LargestChunksFillOneHugePage) {
    using pool_type = qx::allocator_type<std::int64_t, 4>;
    static pool_type pool;
    constexpr std::size_t huge = qx_impl::platform::huge_chunk_bytes;
    std::size_t smaller = 0;
    for (std::size_t c = pool_type::first_chunk_blocks(); c < pool_type::largest_chunk_blocks(); c *= 2) smaller += c;
    for (std::size_t i = 0; i < smaller; ++i) pool.alloc(0);
    const std::size_t chunks = pool.chunk_count();
    std::int64_t* first = pool.alloc(1);
    EXPECT_EQ(pool.chunk_count(), chunks + 1);
    const auto at = reinterpret_cast<std::uintptr_t>(first);
    EXPECT_LT(at % huge, 64u);
    std::int64_t* last = first;
    for (std::size_t i = 1; i < pool_type::largest_chunk_blocks(); ++i) last = pool.alloc(2);
    EXPECT_EQ(pool.chunk_count(), chunks + 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(last) / huge, at / huge);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*last, 2);
}

// The blocks an array's deque holds, from its first to its last (which may
// hold no element yet).
std::set<const void*> blocks_of(const qx::array_type& a) {
    std::set<const void*> blocks;
    for (auto node = a.begin()._M_node; node <= a.end()._M_node; ++node) blocks.insert(*node);
    return blocks;
}

// An array filled at both ends, its block count, and its number at i.
std::size_t fill(qx::array_type& a) {
    for (int i = 0; i < 1000; ++i) a.push_back(any::make<qx::numeric>(i));
    for (int i = 1; i <= 100; ++i) a.push_front(any::make<qx::numeric>(-i));
    return blocks_of(a).size();
}

std::int64_t number_at(const qx::array_type& a, std::size_t i) {
    return a[i].unsafe_cval<qx::numeric>().value.i;
}

// An array's blocks go back to their pool with it, and the next array of the
// same shape takes those very blocks.
TEST(ValuePool, ArrayBlocksComeBackToTheirPool) {
    auto& pool = qx_impl::element_blocks;
    any arr = any::make<qx::array_type>();
    const std::size_t count = fill(arr.val<qx::array_type>());
    const std::set<const void*> blocks = blocks_of(arr.val<qx::array_type>());
    EXPECT_GE(count, 1100u / 64);
    for (const void* b : blocks) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u);
    const std::size_t free_before = pool.free_blocks();
    arr.recycle();
    EXPECT_EQ(pool.free_blocks(), free_before + count);

    any again = any::make<qx::array_type>();
    qx::array_type& a = again.val<qx::array_type>();
    EXPECT_EQ(fill(a), count);
    EXPECT_EQ(blocks_of(a), blocks);
    EXPECT_EQ(pool.free_blocks(), free_before);
    EXPECT_EQ(number_at(a, 0), -100);
    EXPECT_EQ(number_at(a, 99), -1);
    EXPECT_EQ(number_at(a, 1099), 999);
}

// An array built on another thread takes heap blocks; released on this one,
// they join the free list and serve the next array here.
TEST(ValuePool, ArrayBlocksFromAnotherThreadJoinThePool) {
    auto& pool = qx_impl::element_blocks;
    any arr;
    std::size_t count = 0;
    std::thread worker([&] {
        any made = any::make<qx::array_type>();
        count = fill(made.val<qx::array_type>());
        arr = made;
    });
    worker.join();
    const std::set<const void*> blocks = blocks_of(arr.val<qx::array_type>());
    for (const void* b : blocks) EXPECT_FALSE(pool.owns(b));
    const std::size_t free_before = pool.free_blocks();
    arr.recycle();
    EXPECT_EQ(pool.free_blocks(), free_before + count);
    any again = any::make<qx::array_type>();
    fill(again.val<qx::array_type>());
    EXPECT_EQ(blocks_of(again.val<qx::array_type>()), blocks);
}

}  // namespace

}  // namespace value_pool_test
