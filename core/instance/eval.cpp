#include "instance/eval.h"

#include <optional>

#include "compiler/compiler.h"
#include "compiler/name_sets.h"
#include "compiler/optimizer_pause.h"
#include "instance/instance_of.h"
#include "statement/struct_ns/member_view.h"

namespace qx {

namespace {

// The names a member function's lines were compiled under, for one more
// expression: the struct body's set (members deduced through this) and, inside
// it, one declaring what the call binds itself.
class member_names {
public:
    member_names(name_sets& names, const member_view& view) : names(names) {
        try {
            open();
            names.declare(struct_marker);
            for (const std::string& m : view.members)
                if (!names.declared_in_innermost(m)) names.declare(m);
            open();
            for (const std::string& b : view.bound)
                if (!names.declared_in_innermost(b)) names.declare(b);
        } catch (...) {
            close();
            throw;
        }
    }
    ~member_names() { close(); }
    member_names(const member_names&) = delete;
    member_names& operator=(const member_names&) = delete;

private:
    void open() {
        names.push();
        ++opened;
    }
    void close() noexcept {
        for (; opened; --opened) names.pop();
    }

    name_sets& names;
    int opened = 0;
};

}  // namespace

qx_impl::any eval(const std::shared_ptr<context_type>& ctx, const std::string& text, const statement_base* stopped) {
    instance_type& instance = instance_of(ctx);
    compiler_type& compiler = compiler_of(ctx);
    expr_tree tree;
    const compiler_type::char_buff buff(text.begin(), text.end());
    std::optional<member_view> view;
    if (stopped) view = member_view_at(instance.statements, stopped, instance.scopes);
    if (!view) {
        compiler.build_expr(buff, tree, charset::utf8);
    } else {
        // These name sets stand for no compile-time scopes: a name they declare
        // must not fold from the scope that happens to be at its depth.
        const optimizer_pause pause(compiler.suspend_optimizer, true);
        const member_names names(compiler.names, *view);
        compiler.build_expr(buff, tree, charset::utf8);
    }
    return instance.parse_expr(tree.root);
}

}  // namespace qx
