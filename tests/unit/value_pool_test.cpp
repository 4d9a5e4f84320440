// Block pools of records and holders: half filled at start, last in first out,
// bounded, and bypassed whenever another thread could be using values.
#include <gtest/gtest.h>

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
}  // namespace value_pool_test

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

TEST(ValuePool, HalfFilledAtStart) {
    EXPECT_EQ(pool_of<0>().capacity, 64u);
    EXPECT_EQ(pool_of<0>().top, 32u);
    EXPECT_EQ(record_pool().capacity, 512u);
    EXPECT_GT(record_pool().top, 0u);
    EXPECT_LE(record_pool().top, 512u);
    any v = any::make<probe<0>>();
    EXPECT_EQ(pool_of<0>().top, 31u);
}

TEST(ValuePool, LastFreedBlockIsReusedFirst) {
    auto& pool = pool_of<1>();
    any a = any::make<probe<1>>(), b = any::make<probe<1>>();
    EXPECT_EQ(pool.top, 30u);
    void* holder_a = a.content->data;
    void* record_a = a.content;
    b.recycle();
    a.recycle();  // freed last
    EXPECT_EQ(pool.top, 32u);
    EXPECT_EQ(pool.slots[31], holder_a);

    any c = any::make<probe<1>>();
    EXPECT_EQ(static_cast<void*>(c.content->data), holder_a);
    EXPECT_EQ(static_cast<void*>(c.content), record_a);

    // duplicate takes its block from the same pool.
    any d = qx::clone(c);
    EXPECT_EQ(pool.top, 30u);
}

TEST(ValuePool, EmptyPoolUsesTheHeapAndFullPoolFreesToIt) {
    auto& pool = pool_of<2>();
    std::vector<any> values;
    std::set<void*> blocks;
    for (int i = 0; i < 72; ++i) {
        values.push_back(any::make<probe<2>>());
        blocks.insert(values.back().content->data);
    }
    EXPECT_EQ(pool.top, 0u);
    EXPECT_EQ(blocks.size(), 72u);

    std::vector<void*> order;
    for (const any& v : values) order.push_back(v.content->data);
    values.clear();  // releases in order: the first 64 fill the pool, the rest go to the heap
    EXPECT_EQ(pool.top, 64u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(pool.slots[i], order[i]);

    any v = any::make<probe<2>>();
    EXPECT_EQ(pool.top, 63u);
    v.recycle();
    EXPECT_EQ(pool.top, 64u);
}

TEST(ValuePool, RaisedThreadCounterLeavesEveryPoolAlone) {
    auto& pool = pool_of<3>();
    any before = any::make<probe<3>>();
    any list = any::make<qx::list_type>();
    list.val<qx::list_type>().push_back(any::make<qx::numeric>(1));
    const auto top = pool.top, records = record_pool().top,
               numbers = any::holder<qx::numeric>::allocator.top;
    {
        worker_running w;
        std::vector<any> made;
        for (int i = 0; i < 40; ++i) made.push_back(any::make<probe<3>>());
        made.push_back(qx::clone(list));
        made.push_back(any::make<qx::numeric>(2.5L));
        before.recycle();  // made from the pool, freed to the heap
        made.clear();
        EXPECT_EQ(pool.top, top);
        EXPECT_EQ(record_pool().top, records);
        EXPECT_EQ(any::holder<qx::numeric>::allocator.top, numbers);
    }
    any after = any::make<probe<3>>();
    EXPECT_EQ(pool.top, top - 1);
}

TEST(ValuePool, OtherThreadsNeverUseThePools) {
    auto& pool = pool_of<4>();
    any from_main = any::make<probe<4>>();
    any shared_list = any::make<qx::list_type>();
    const auto top = pool.top, records = record_pool().top,
               numbers = any::holder<qx::numeric>::allocator.top;
    std::thread worker([&] {
        std::vector<any> made;
        for (int i = 0; i < 100; ++i) {
            made.push_back(any::make<probe<4>>());
            made.push_back(any::make<qx::numeric>(i));
        }
        any copy = qx::clone(made.front());
        made.clear();
        from_main.recycle();  // taken from the pool on the main thread, freed to the heap here
        shared_list.recycle();
    });
    worker.join();
    EXPECT_EQ(from_main.content, nullptr);
    EXPECT_EQ(pool.top, top);
    EXPECT_EQ(record_pool().top, records);
    EXPECT_EQ(any::holder<qx::numeric>::allocator.top, numbers);
}

TEST(ValuePool, PoolTemplate) {
    qx::allocator_type<std::int64_t, 4> pool;
    EXPECT_EQ(pool.top, 0u);
    // A block given back before the filling (a static initialiser that ran
    // first) is kept: the filling only tops the pool up to half.
    std::int64_t* early = pool.alloc(1);
    pool.free(early);
    pool.fill();
    EXPECT_EQ(pool.top, 2u);
    EXPECT_EQ(pool.slots[0], early);
    pool.fill();  // once only
    EXPECT_EQ(pool.top, 2u);

    std::int64_t* a = pool.alloc(7);
    std::int64_t* b = pool.alloc(8);
    std::int64_t* c = pool.alloc(9);  // from the heap
    EXPECT_EQ(pool.top, 0u);
    EXPECT_EQ(*a + *b + *c, 24);
    pool.free(b);
    EXPECT_EQ(pool.alloc(1), b);  // last in, first out
    pool.free(a);
    pool.free(b);
    pool.free(c);
    EXPECT_EQ(pool.top, 3u);
    std::int64_t* d = pool.alloc(0);
    std::int64_t* e = new (std::allocator<std::int64_t>().allocate(1)) std::int64_t(0);
    pool.free(d);
    pool.free(e);  // a heap block is as good as a pooled one
    EXPECT_EQ(pool.top, 4u);
    pool.free(new (std::allocator<std::int64_t>().allocate(1)) std::int64_t(0));  // full: to the heap
    EXPECT_EQ(pool.top, 4u);

    pool.release();  // at exit: what it holds goes back to the heap
    EXPECT_EQ(pool.top, 0u);
    pool.free(pool.alloc(5));  // later frees skip the released pool
    EXPECT_EQ(pool.top, 0u);
}

}  // namespace
