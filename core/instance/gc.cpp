#include "instance/gc.h"

#include "codegen/method.h"
#include "compiler/compiler.h"
#include "instance/context.h"
#include "instance/instance.h"
#include "quenscript/cycles.h"
#include "quenscript/process.h"

namespace qx {

void collect_garbage() {
    // Values go first, while every statement still exists (a release may run a
    // script finalizer); then statements, generators and tokens. Loaded libraries
    // are never unloaded, so there is nothing of theirs to free.
    collect_parse_objects();
}

void release_context(std::shared_ptr<context_type>& ctx) noexcept {
    if (!ctx) return;
    if (const std::shared_ptr<instance_type> instance = ctx->instance) {
        domain_manager& scopes = instance->scopes;
        while (scopes.name_set_count() > 1) scopes.pop_name_set();
        scopes.clear_name_set();
        domain_manager::drop_scopes(scopes.own_stack());
        // Values that only hold each other go too, while the program they were
        // made by can still run their finalizers.
        qx_impl::collect_cycles();
    }
    const std::shared_ptr<compiler_type> compiler = ctx->compiler;
    if (compiler && compiler->context == ctx) {
        compiler->import_cache.clear();
        compiler->line_maps.clear();
        compiler->keywords.reset();
        compiler->context.reset();
    }
    if (ctx->instance) ctx->instance->context.reset();
    ctx->compiler.reset();
    ctx->instance.reset();
    ctx->translator.reset();
    ctx.reset();
}

void collect_garbage(std::shared_ptr<context_type>& ctx) {
    process_context::cleanup_context();
    release_context(ctx);
    collect_garbage();
    // A request that a finalizer raised while the program was released has no
    // statement left to stop.
    current_process->drop_deferred_request();
}

}  // namespace qx
