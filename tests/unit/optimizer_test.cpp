// Constant folding: which trees fold into one value token and which stay.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/name_space.h"
#include "support/bare_context.h"

namespace optimizer_test {

namespace {

using qx::any;

class OptimizerTest : public ::testing::Test, protected qx_test::bare_context {
protected:
    qx::expr_tree tree;  // goes before the context does

    // The dump of the compiled tree, or the error that refused it.
    std::string compile(const std::string& text) {
        tree.clear();
        try {
            build(text, tree);
        } catch (const std::exception& e) {
            return e.what();
        }
        std::ostringstream os;
        qx::compiler_type::dump_expr(tree.begin(), os);
        return os.str();
    }

    bool folded(const std::string& text) {
        compile(text);
        // A call fold keeps the call's children below the value; the evaluator
        // never looks below a value token.
        return tree.root && tree.root->data && tree.root->data->get_type() == qx::token_types::value;
    }
};

TEST_F(OptimizerTest, ConstantsFoldAndVariablesStay) {
    define("x", any::make<qx::numeric>(1));                   // plain: never folded
    define("k", any::make_protect<qx::numeric>(2));           // protected: folds
    define("f", any::make_protect<qx::callable>(qx::callable{
                    [](qx::args_type& a) { return any::make<qx::numeric>(a.size()); }, qx::callable::foldable}));
    define("g", any::make_protect<qx::callable>(qx::callable{
                    [](qx::args_type&) { return any::make<qx::numeric>(0); }, qx::callable::plain}));
    struct Row {
        const char* text;
        bool fold;
    } rows[] = {
        {"1 + 2 * 3", true},   {"-1", true},          {"not true", true},    {"\"a\" + \"b\"", true},
        {"{1, {2}}", true},    {"k + 1", true},       {"f(1, 2)", true},     {"x + 1", false},
        {"g(1)", false},       {"f(x)", false},       {"{1, x}", false},     {"x = 1", false},
        {"k++", false},        {"k += 1", false},     {"k := 1", false},     {"1 / 0", false},
    };
    for (const Row& r : rows) EXPECT_EQ(folded(r.text), r.fold) << r.text << " -> " << compile(r.text);
    compile("x + 1");
    EXPECT_EQ(ctx->instance->parse_expr(tree.root).to_string(), "2") << "still runs";
}

TEST_F(OptimizerTest, FoldedValuesAreLiteralConstants) {
    ASSERT_TRUE(folded("1 + 2"));
    const any& v = static_cast<qx::token_value*>(tree.root->data)->data;
    EXPECT_EQ(v.content->protect_level, 1);
    ctx->compiler->utilize_metadata();
    EXPECT_EQ(v.content->protect_level, 2);
}

TEST_F(OptimizerTest, ChoiceFoldsToTheTakenBranch) {
    define("a", any::make<qx::numeric>(1));
    define("b", any::make<qx::numeric>(2));
    EXPECT_EQ(compile("true ? a : b"), "< Tree Node = < ID = \"a\" > >");
    EXPECT_EQ(compile("false ? a : b"), "< Tree Node = < ID = \"b\" > >");
    EXPECT_EQ(compile("1 ? a : b"), "Compile Error: Choice condition must be boolean.");
}

TEST_F(OptimizerTest, MutatingMembersOfConstantsNeverFold) {
    // A foldable member that modifies its object must not run at compile time.
    auto ns = std::make_shared<qx::name_space>();
    int calls = 0;
    ns->scope->domain_add_var_local(
        "push", any::make_protect<qx::callable>(qx::callable{
                    [&calls](qx::args_type& a) {
                        ++calls;
                        a[0].val<qx::array_type>().push_back(any::make<qx::numeric>(1));
                        return any();
                    },
                    qx::callable::foldable}));
    const auto installed = qx_impl::array_ext;  // put back for the tests that run after
    qx_impl::array_ext = ns;
    define("arr", any::make_constant<qx::array_type>());
    compile("arr.push()");
    EXPECT_FALSE(folded("arr.push()"));
    EXPECT_EQ(ctx->instance->scopes.get_var("arr").to_string(), "{}");
    qx_impl::array_ext = installed;
}

TEST_F(OptimizerTest, DisabledOptimizerFoldsNothing) {
    ctx->compiler->disable_optimizer = true;
    EXPECT_FALSE(folded("1 + 2"));
    EXPECT_EQ(ctx->instance->parse_expr(tree.root).to_string(), "3");
}

}  // namespace

}  // namespace optimizer_test
