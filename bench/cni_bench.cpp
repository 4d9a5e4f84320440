// A wrapped native two-number function called through its callable, against the
// addition operator on the same numbers; once on prepared values and once as
// script expressions, `f(a, b)` against `a + b`.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "instance/context.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/value.h"
#include "runtime/runtime.h"

namespace {

using qx::any;
using qx::numeric;

numeric add(const numeric& a, const numeric& b) {
    if (a.is_integer && b.is_integer)
        return numeric(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.value.i) + static_cast<std::uint64_t>(b.value.i)));
    return numeric(a.as_float() + b.as_float());
}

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
struct script {
    std::shared_ptr<qx::context_type> ctx = std::make_shared<qx::context_type>();
    qx::expr_tree tree;

    explicit script(const std::string& text) {
        ctx->compiler = std::make_shared<qx::compiler_type>(ctx);
        ctx->instance = std::make_shared<qx::instance_type>(ctx, 64);
        define("a", any::make<numeric>(std::int64_t{20}));
        define("b", any::make<numeric>(std::int64_t{22}));
        define("f", qx::make_cni(add, false));
        std::deque<char> buf(text.begin(), text.end());
        ctx->compiler->build_expr(buf, tree, qx::charset::utf8);
    }
    ~script() {
        ctx->instance->scopes.global().clear();
        ctx->compiler->context.reset();
        ctx->instance->context.reset();
        ctx->instance.reset();
        ctx->compiler.reset();
        qx::token_base::release_values();
        qx::token_base::destroy_all();
    }
    void define(const std::string& name, any v) {
        ctx->instance->scopes.declare_name(name);
        ctx->instance->scopes.add_var_no_return(name, v);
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
