// Identifier lookup in a scope of 50 names: through a valid cache against a
// search by name. The cached form is the inner loop of every script.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quenscript/value.h"
#include "runtime/domain.h"
#include "runtime/domain_manager.h"

namespace {

constexpr int names = 50;
// Must be one of the names the fixture adds, variable_0 to variable_49.
const std::string target = "variable_37";

struct fixture {
    // Declared before the manager, which is constructed from it, and so destroyed after it.
    qx::scope_slot slot;
    qx::domain_manager dm{slot, 64};
    fixture() {
        for (int i = 0; i < names; ++i)
            dm.add_var("variable_" + std::to_string(i), qx::any::make<qx::numeric>(std::int64_t{i}));
    }
};

void BM_StackCached(benchmark::State& state) {
    fixture f;
    qx::var_id id(target);
    // One lookup before the timed loop fills the cache kept in id, so that the first measured
    // iteration already finds it valid.
    f.dm.get_var(id);
    for (auto _ : state) benchmark::DoNotOptimize(&f.dm.get_var(id));
}
BENCHMARK(BM_StackCached);

void BM_StackUncached(benchmark::State& state) {
    fixture f;
    // A plain string view has nowhere to keep a cached position, so each iteration searches by
    // name.
    for (auto _ : state) benchmark::DoNotOptimize(&f.dm.get_var(std::string_view(target)));
}
BENCHMARK(BM_StackUncached);

void BM_ScopeCached(benchmark::State& state) {
    fixture f;
    // Taking the global scope once outside the loop leaves the manager's own lookup out of the
    // measurement; comparing with the stack cases shows what that layer costs.
    qx::domain_type& scope = f.dm.global();
    qx::var_id id(target);
    scope.get_var(id);
    for (auto _ : state) benchmark::DoNotOptimize(&scope.get_var(id));
}
BENCHMARK(BM_ScopeCached);

void BM_ScopeUncached(benchmark::State& state) {
    fixture f;
    qx::domain_type& scope = f.dm.global();
    // The same search by name as in the uncached stack case, but asked of the one scope directly.
    for (auto _ : state) benchmark::DoNotOptimize(&scope.get_var(std::string_view(target)));
}
BENCHMARK(BM_ScopeUncached);

}  // namespace

BENCHMARK_MAIN();
