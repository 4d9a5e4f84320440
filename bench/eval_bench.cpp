// Evaluating a + b * c - d / e on integer variables of a scope.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "compiler/compiler.h"
#include "instance/context.h"
#include "instance/instance.h"
#include "quenscript/value.h"

namespace {

struct fixture {
    std::shared_ptr<qx::context_type> ctx = std::make_shared<qx::context_type>();
    qx::expr_tree tree;

    explicit fixture(const std::string& text) {
        ctx->compiler = std::make_shared<qx::compiler_type>(ctx);
        ctx->instance = std::make_shared<qx::instance_type>(ctx, 64);
        const char* names[] = {"a", "b", "c", "d", "e"};
        std::int64_t values[] = {7, 3, 5, 8, 2};
        for (int i = 0; i < 5; ++i) {
            ctx->instance->scopes.declare_name(names[i]);
            ctx->instance->scopes.add_var_no_return(names[i], qx::any::make<qx::numeric>(values[i]));
        }
        std::deque<char> buf(text.begin(), text.end());
        ctx->compiler->build_expr(buf, tree, qx::charset::utf8);
    }
    ~fixture() {
        tree.clear();
        ctx->instance->scopes.global().clear();
        ctx->compiler->context.reset();
        ctx->instance->context.reset();
        ctx->instance.reset();
        ctx->compiler.reset();
        qx::token_base::release_values();
        qx::token_base::destroy_all();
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
