// Evaluating a + b * c - d / e on integer variables of a scope.
#include <benchmark/benchmark.h>

#include <string>

#include "support/bare_context.h"

namespace {

struct fixture : qx_test::bare_context {
    qx::expr_tree tree;

    // The values are 7, 3, 5, 8 and 2 for a to e, so the long expression evaluates to 7 + 15 - 4 =
    // 18 and the short one to 10.
    explicit fixture(const std::string& text) {
        const char* names[] = {"a", "b", "c", "d", "e"};
        std::int64_t values[] = {7, 3, 5, 8, 2};
        for (int i = 0; i < 5; ++i) define(names[i], qx::any::make<qx::numeric>(values[i]));
        // The text is built into the tree once, before timing starts, so the loops measure
        // evaluation alone and reuse the same tree in each iteration.
        build(text, tree);
    }
};

void BM_EvalArithmetic(benchmark::State& state) {
    fixture f("a + b * c - d / e");
    for (auto _ : state) {
        qx::any v = f.ctx->instance->parse_expr(f.tree.root);
        benchmark::DoNotOptimize(v.content);
    }
}
BENCHMARK(BM_EvalArithmetic);

void BM_EvalAdd(benchmark::State& state) {
    fixture f("a + b");
    for (auto _ : state) {
        qx::any v = f.ctx->instance->parse_expr(f.tree.root);
        benchmark::DoNotOptimize(v.content);
    }
}
BENCHMARK(BM_EvalAdd);

}  // namespace

BENCHMARK_MAIN();
