#include "instance/eval.h"

#include "compiler/compiler.h"
#include "instance/instance_of.h"

namespace qx {

qx_impl::any eval(const std::shared_ptr<context_type>& ctx, const std::string& text) {
    instance_type& instance = instance_of(ctx);
    expr_tree tree;
    compiler_of(ctx).build_expr(compiler_type::char_buff(text.begin(), text.end()), tree, charset::utf8);
    return instance.parse_expr(tree.root);
}

}  // namespace qx
