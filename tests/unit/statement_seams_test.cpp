// The runtime's seams into the statements (runtime/statement_seams.h) are
// filled by the first instance made, whichever way it is made, so a call site
// learns its callee in any program.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "instance/gc.h"
#include "instance/instance.h"
#include "runtime/context.h"
#include "runtime/statement_seams.h"
#include "statement/function/call_site.h"
#include "support/bare_context.h"
#include "type_ext/create_context.h"

namespace statement_seams_test {

namespace {

TEST(StatementSeams, AnInstanceFillsTheTable) {
    qx_test::bare_context bare;
    EXPECT_NE(qx::seams.call_site_learner, nullptr);
    EXPECT_NE(qx::seams.member_call_site_for, nullptr);
    EXPECT_NE(qx::seams.script_member_call, nullptr);
}

TEST(StatementSeams, ACallSiteLearnsItsCallee) {
    std::shared_ptr<qx::context_type> ctx = qx::create_context({});
    std::istringstream in(
        "function twice(x)\n    return x * 2\nend\n"
        "var y = 0\nfor i = 0, i < 3, ++i\n    y = twice(i)\nend\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    EXPECT_EQ(ctx->instance->scopes.get_var("y").to_string(), "4");
    qx::expr_tree tree;
    const std::string text = "twice(5)";
    ctx->compiler->build_expr(std::deque<char>(text.begin(), text.end()), tree, qx::charset::utf8);
    EXPECT_EQ(ctx->instance->parse_expr(tree.root).to_string(), "10");
    EXPECT_TRUE(qx::is_script_site(tree.root));
    qx::collect_garbage(ctx);
}

}  // namespace

}  // namespace statement_seams_test
