/*
 * Makes contexts in a fixed order: fill the library's tables, assemble the context, then add the
 * built-in names to it.
 */
#include "type_ext/create_context.h"

#include "instance/assemble.h"
#include "runtime/context.h"
#include "type_ext/builtin_names.h"
#include "type_ext/registry.h"

namespace qx {

namespace {

// The library's member tables are complete before any context can name them.
std::shared_ptr<context_type> with_builtin_names(std::shared_ptr<context_type> ctx) {
    assembly_guard guard{ctx};
    add_builtin_names(ctx);
    // Reached only when every name is in; if add_builtin_names throws, the guard is destroyed
    // still armed.
    guard.dismiss();
    return ctx;
}

}  // namespace

std::shared_ptr<context_type> create_context(const std::deque<qx_impl::any>& args) {
    qx_impl::init_extensions();
    std::shared_ptr<context_type> ctx = with_builtin_names(assemble_context(args));
    // Gives the program's context the routine for making subcontexts, set once its own names are
    // complete.
    ctx->make_subcontext = create_subcontext;
    return ctx;
}

std::shared_ptr<context_type> create_subcontext(const std::shared_ptr<context_type>& parent) {
    qx_impl::init_extensions();
    return with_builtin_names(assemble_subcontext(parent));
}

}  // namespace qx
