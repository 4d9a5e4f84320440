// Expressions compiled and evaluated while the program runs.
#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "type_ext/runtime/runtime.h"

namespace qx_impl::runtime_qx_ext {

qx::expr_tree build(const context_ptr& ctx, const std::string& text) {
    qx::expr_tree tree;
    // The compiler gets its own character buffer copied from text, reads it as UTF-8 and fills
    // tree by reference.
    qx::compiler_of(ctx).build_expr(qx::compiler_type::char_buff(text.begin(), text.end()), tree, qx::charset::utf8);
    return tree;
}

any solve(const context_ptr& ctx, const qx::expr_tree& expression) {
    // ctx alone picks the runtime, whichever context built the tree.
    return qx::runtime_of(ctx).parse_expr(expression.root);
}

}  // namespace qx_impl::runtime_qx_ext
