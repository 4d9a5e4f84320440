// Lexing a generated 10,000-line script; the "per_line" counter is the time per line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "runtime/context.h"

namespace {

// Line i takes shape i % 7, so the mix is the same in each run. With 10,000 lines (7 * 1428 + 4)
// the first four shapes occur 1429 times and the other three 1428 times.
std::string generate_script(int lines) {
    static const char* const shapes[] = {
        "var total_%d = a.b[i] + 3.25 * (count - 1) # running sum",
        "if x%d >= 10 && !done || name == \"label\\t%d\"",
        "    result := f(x, y, 'c') -> map[\"key\"] ++",
        "function g%d(a, b, ...) ; return a ^= b / 2 ; end",
        "",
        "# a comment line",
        "s%d = \"text with \\\"quotes\\\" and escapes\\n\"_suffix",
    };
    std::string text;
    char buf[160];
    for (int i = 0; i < lines; ++i) {
        // Both numbers are passed to every shape, though some hold one %d or none; printf
        // formatting ignores surplus arguments. A new shape may use at most two %d, and its text
        // must fit in 159 characters or it is cut short.
        std::snprintf(buf, sizeof buf, shapes[i % 7], i, i);
        text += buf;
        text += '\n';
    }
    return text;
}

void BM_LexScript(benchmark::State& state) {
    constexpr int lines = 10000;
    const std::string script = generate_script(lines);
    const qx::compiler_type::char_buff text(script.begin(), script.end());
    auto ctx = std::make_shared<qx::context_type>();
    qx::compiler_type compiler(ctx);
    for (auto _ : state) {
        qx::token_line tokens;
        compiler.translate_into_tokens(text, tokens, qx::charset::utf8, ctx.get());
        benchmark::DoNotOptimize(tokens.size());
        // Emptying what the pass left in the context, the compiler and the token storage is kept
        // out of the measured time. It has to happen in each iteration, or lines, constants and
        // tokens would pile up from one pass to the next.
        state.PauseTiming();
        ctx->source_lines.clear();
        compiler.constants.clear();
        qx::token_base::release_values();
        qx::token_base::destroy_all();
        state.ResumeTiming();
    }
    // The rate flag gives lines * iterations / time and the inversion turns it into time per line:
    // 5 ms for an iteration of 10,000 lines shows as 0.5 microseconds.
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_LexScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
