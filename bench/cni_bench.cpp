// A wrapped native two-number function called through its callable, against the
// addition operator on the same numbers; once on prepared values and once as
// script expressions, `f(a, b)` against `a + b`.
#include <benchmark/benchmark.h>

#include <string>

#include "quenscript/cni.h"
#include "quenscript/integer_ops.h"
#include "runtime/runtime.h"
#include "support/bare_context.h"

namespace {

using qx::any;
using qx::numeric;

numeric add(const numeric& a, const numeric& b) { return qx::numeric_add(a, b); }

void BM_NativeCall(benchmark::State& state) {
    any fn = qx::make_cni(add, false);
    const qx::callable& c = fn.const_val<qx::callable>();
    qx::args_type args{any::make<numeric>(std::int64_t{20}), any::make<numeric>(std::int64_t{22})};
    for (auto _ : state) benchmark::DoNotOptimize(c.func(args));
}
BENCHMARK(BM_NativeCall);

void BM_ParseAdd(benchmark::State& state) {
    any a = any::make<numeric>(std::int64_t{20});
    any b = any::make<numeric>(std::int64_t{22});
    for (auto _ : state) benchmark::DoNotOptimize(qx::runtime_type::parse_add(a, b));
}
BENCHMARK(BM_ParseAdd);

// A context with a, b and f defined, evaluating one compiled expression.
struct script : qx_test::bare_context {
    qx::expr_tree tree;

    explicit script(const std::string& text) {
        define("a", any::make<numeric>(std::int64_t{20}));
        define("b", any::make<numeric>(std::int64_t{22}));
        define("f", qx::make_cni(add, false));
        build(text, tree);
    }
    any run() { return ctx->instance->parse_expr(tree.root); }
};

void BM_ScriptCall(benchmark::State& state) {
    script s("f(a, b)");
    for (auto _ : state) benchmark::DoNotOptimize(s.run());
}
BENCHMARK(BM_ScriptCall);

void BM_ScriptAdd(benchmark::State& state) {
    script s("a + b");
    for (auto _ : state) benchmark::DoNotOptimize(s.run());
}
BENCHMARK(BM_ScriptAdd);

}  // namespace

BENCHMARK_MAIN();
