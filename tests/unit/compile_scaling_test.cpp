// Compiling takes time in proportion to the text, however deeply it nests: every
// level of a nested block, array literal, index or prefix chain is handled once,
// not once per level above it. Each shape is compiled at a depth where work that
// grows with the square of the depth took tens of seconds and gigabytes; a linear
// compiler finishes it in a small fraction of the bound.
#include <gtest/gtest.h>

#include <time.h>

#include <sstream>
#include <string>

#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"

namespace compile_scaling_test {

namespace {

struct shape {
    const char* name;
    std::string text;
};

// CPU time of this thread: what the compile costs, however loaded the machine is.
double thread_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class CompileScaling : public ::testing::TestWithParam<shape> {};

TEST_P(CompileScaling, DeepNestingCompilesInLinearTime) {
    auto ctx = qx::create_context({});
    std::istringstream in(GetParam().text);
    const double start = thread_seconds();
    std::string outcome = "compiled";
    try {
        ctx->instance->compile(in);
    } catch (const std::exception& e) {
        // A depth the stack cannot take is refused with a positioned error instead.
        outcome = e.what();
    }
    const double seconds = thread_seconds() - start;
    qx::collect_garbage(ctx);
    EXPECT_TRUE(outcome == "compiled" || outcome.find("Stack overflow.") != std::string::npos) << GetParam().name << ": " << outcome;
    // Generous: the sanitized build on a loaded two-core machine stays far below it.
    EXPECT_LT(seconds, 8.0) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CompileScaling,
    ::testing::Values(
        shape{"nested_ifs", repeat("if true\n", 2000) + "var x = 1\n" + repeat("end\n", 2000)},
        shape{"nested_blocks_with_bodies",
              repeat("while false\nvar y = 2\n", 1000) + repeat("end\n", 1000)},
        shape{"nested_array_literals", "var x = " + repeat("{", 2000) + "1" + repeat("}", 2000) + "\n"},
        shape{"nested_indexes", "var a = {0}\nvar x = " + repeat("a[", 10000) + "0" + repeat("]", 10000) + "\n"},
        shape{"nested_parentheses", "var x = " + repeat("(", 5000) + "1" + repeat(")", 5000) + "\n"},
        shape{"prefix_chain", "var x = " + repeat("!", 20000) + "true\n"},
        shape{"long_sum", "var x = 0" + repeat(" + 1", 10000) + "\n"},
        shape{"long_list", "var x = {" + repeat("1, ", 10000) + "1}\n"}),
    [](const ::testing::TestParamInfo<shape>& info) { return std::string(info.param.name); });

// Folding shortcuts taken on nested trees give what the plain walk gives.
TEST(CompileScaling, NestedShapesKeepTheirValues) {
    auto ctx = qx::create_context({});
    const std::string text = "var n = " + repeat("{", 30) + "1, {2, 3}" + repeat("}", 30) + "\n"
                             "var i = " + repeat("a[", 40) + "0" + repeat("]", 40) + "\n"
                             "var c = " + repeat("!", 41) + "true\n"
                             "var p = " + repeat("(", 60) + "1 + 2" + repeat(") * 2", 60) + "\n";
    std::istringstream code("var a = {0, 7}\n" + text);
    ctx->instance->compile(code);
    ctx->instance->interpret();
    auto value = [&](const char* name) { return qx::to_string(ctx->instance->scopes.get_var(name)); };
    EXPECT_EQ(value("n"), repeat("{", 30) + "1, {2, 3}" + repeat("}", 30));
    EXPECT_EQ(value("i"), "0");
    EXPECT_EQ(value("c"), "false");
    EXPECT_EQ(value("p"), std::to_string(3LL << 60));
    qx::collect_garbage(ctx);
}

}  // namespace

}  // namespace compile_scaling_test
