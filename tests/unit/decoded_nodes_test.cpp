// Each expression node is decoded once into a handler for its token. The
// handler must give what the dispatch on the token gives, and a node whose
// token is replaced after it ran (the optimizer folds a subtree it evaluated)
// must run the new token, never the old handler on it.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/bare_context.h"

namespace decoded_nodes_test {

namespace {

using qx::any;

class DecodedNodes : public ::testing::TestWithParam<bool>, protected qx_test::bare_context {
protected:
    void SetUp() override { ctx->compiler->disable_optimizer = !GetParam(); }

    qx::instance_type& inst() { return *ctx->instance; }

    static std::string text_of(const std::function<any()>& f) {
        try {
            return f().to_string();
        } catch (const std::exception& e) {
            return e.what();
        } catch (const qx::lang_error& e) {
            return "lang_error: " + e.message;
        }
    }
};

// Decoded (twice: the first run decodes, the second runs the handlers) against
// the dispatch on the token at the root, on one tree each time.
TEST_P(DecodedNodes, HandlersGiveWhatTheTokenDispatchGives) {
    inst().scopes.add_var("a", any::make<qx::numeric>(qx::numeric(7)));
    inst().scopes.add_var("s", any::make<std::string>("ab"));
    const char* cases[] = {
        "1 + 2 * 3", "a % 4", "a < 8 && a > 6", "!(a == 7)", "-a", "s + a", "s * 2",
        "a += 1", "a -= 1", "a++", "++a", "a--", "(a)", "(1, 2, 3)", "{1, 2, a}[2]", "{1, 2}.size",
        "typeid a", "a ? 1 : 2", "a = 9", "b", "1 / 0", "s - 1", "\"x\".size", "{a, a}.front",
    };
    for (const char* c : cases) {
        // Each way on its own tree, on the same variable values.
        auto run = [&](bool general) {
            inst().scopes.get_var("a") = any::make<qx::numeric>(qx::numeric(7));
            qx::expr_tree tree;
            build(c, tree);
            std::string out;
            for (int pass = 0; pass < 2; ++pass)
                out += text_of([&] {
                           return general ? inst().parse_expr_general(tree.root, false) : inst().parse_expr(tree.root);
                       }) + "|";
            return out + inst().scopes.get_var("a").to_string();
        };
        EXPECT_EQ(run(false), run(true)) << c;
    }
}

// A node evaluated once and then given another token (as the optimizer does
// when it folds) runs the new token.
TEST_P(DecodedNodes, ReplacedTokenIsDecodedAgain) {
    inst().scopes.add_var("a", any::make<qx::numeric>(qx::numeric(5)));
    qx::expr_tree tree;
    build("a + 1", tree);
    EXPECT_EQ(inst().parse_expr(tree.root).to_string(), "6");
    // The right operand becomes a value, then the root: each runs as what it now holds.
    tree.root->right->data = ctx->compiler->new_value(any::make<qx::numeric>(qx::numeric(10)));
    EXPECT_EQ(inst().parse_expr(tree.root).to_string(), "15");
    qx::expr_tree other;
    build("a", other);
    tree.root->left->data = other.root->data;
    EXPECT_EQ(inst().parse_expr(tree.root).to_string(), "15");
    tree.root->data = ctx->compiler->new_value(any::make<std::string>("folded"));
    EXPECT_EQ(inst().parse_expr(tree.root).to_string(), "folded");
    tree.root->data = nullptr;
    EXPECT_FALSE(inst().parse_expr(tree.root).has_value());
}

// A tree decoded by one thread runs as decoded on another, either way round: a
// task on a worker thread may run what the interpreting thread decoded, and the
// other way round. (One thread interprets at a time: records are not shared
// between threads running at once.)
TEST_P(DecodedNodes, ATreeDecodedOnOneThreadRunsOnAnother) {
    const char* const source = "((1 + 2) * (3 + 4) - 5) % 6 + (7 < 8 ? 9 : 10)";
    qx::expr_tree tree;
    build(source, tree);
    const std::string expected = inst().parse_expr_general(tree.root, false).to_string();
    auto on_worker = [&](const qx::expr_tree& t) {
        std::string seen;
        // Values made off the pool thread take the heap.
        std::jthread([&] { seen = inst().parse_expr(t.root).to_string(); }).join();
        return seen;
    };
    qx::expr_tree worker_first;
    build(source, worker_first);
    EXPECT_EQ(on_worker(worker_first), expected);
    EXPECT_EQ(inst().parse_expr(worker_first.root).to_string(), expected);
    qx::expr_tree main_first;
    build(source, main_first);
    EXPECT_EQ(inst().parse_expr(main_first.root).to_string(), expected);
    EXPECT_EQ(on_worker(main_first), expected);
}

INSTANTIATE_TEST_SUITE_P(Optimizer, DecodedNodes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "on" : "off"; });

}  // namespace

}  // namespace decoded_nodes_test
