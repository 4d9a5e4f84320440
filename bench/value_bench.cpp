// The value handle on its hot paths, against std::shared_ptr doing the same work.
// Targets: sharing and releasing a handle at most 1.0x a shared_ptr<long>; making
// and releasing a number at most 0.7x std::make_shared<long double>.
#include <benchmark/benchmark.h>

#include <memory>

#include "quenscript/value.h"

namespace {

using qx_impl::any;

void BM_HandleCopyRelease(benchmark::State& state) {
    any v = any::make<qx::numeric>(42);
    for (auto _ : state) {
        any c = v;
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandleCopyRelease);

void BM_SharedPtrCopyRelease(benchmark::State& state) {
    auto v = std::make_shared<long>(42);
    for (auto _ : state) {
        std::shared_ptr<long> c = v;
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SharedPtrCopyRelease);

void BM_MakeNumber(benchmark::State& state) {
    long i = 0;
    for (auto _ : state) {
        any v = any::make<qx::numeric>(++i);
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MakeNumber);

void BM_MakeSharedLongDouble(benchmark::State& state) {
    long i = 0;
    for (auto _ : state) {
        auto v = std::make_shared<long double>(++i);
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MakeSharedLongDouble);

}  // namespace

BENCHMARK_MAIN();
