#include "instance/gc.h"

#include <vector>

#include "codegen/method.h"
#include "instance/assemble.h"
#include "compiler/compiler.h"
#include "runtime/context.h"
#include "instance/extension.h"
#include "instance/instance.h"
#include "quenscript/cycles.h"
#include "quenscript/process.h"

namespace qx {

void collect_garbage() {
    // Values go first, while every statement still exists (a release may run a
    // script finalizer); then statements, generators and tokens. Of the loaded
    // libraries only the handle objects go: values they made still use their code.
    collect_parse_objects();
    extension::release_handles();
}

namespace {

void drop_global_scopes(const std::shared_ptr<context_type>& ctx) noexcept {
    if (const std::shared_ptr<instance_type> instance = ctx->instance)
        domain_manager::drop_scopes(instance->scopes.own_stack());
}

// Cuts the links between ctx, its compiler and its instance, and resets ctx.
void cut_links(std::shared_ptr<context_type>& ctx, bool own_compiler) noexcept {
    if (own_compiler) {
        const std::shared_ptr<compiler_type> compiler = ctx->compiler;
        compiler->folder = nullptr;
        compiler->import_cache.clear();
        compiler->line_maps.clear();
        compiler->keywords.reset();
        compiler->context.reset();
    }
    released_context(ctx.get());
    if (ctx->instance) ctx->instance->context.reset();
    ctx->compiler.reset();
    ctx->runtime = nullptr;
    ctx->instance.reset();
    ctx->translator.reset();
    ctx.reset();
}

}  // namespace

void release_context(std::shared_ptr<context_type>& ctx) noexcept {
    if (!ctx) return;
    const std::shared_ptr<compiler_type> compiler = ctx->compiler;
    const bool own_compiler = compiler && compiler->context == ctx;
    std::vector<std::shared_ptr<context_type>> imported;
    // Finalizers that run below compile against empty name sets.
    if (own_compiler) {
        compiler->names.reset();
        imported = std::move(compiler->imported_contexts);
        compiler->imported_contexts.clear();
    }
    // Every program's values go first, and values that only hold each other
    // with them, in one collection for all of them (one per imported file would
    // make the release quadratic), while every program can still run its
    // finalizers. Imported files' instances read this instance's scope-stack
    // slot: they are taken down first.
    for (const std::shared_ptr<context_type>& sub : imported)
        if (sub) drop_global_scopes(sub);
    if (ctx->instance) {
        drop_global_scopes(ctx);
        qx_impl::collect_cycles();
    }
    for (std::shared_ptr<context_type>& sub : imported)
        if (sub) cut_links(sub, sub->compiler && sub->compiler->context == sub);
    cut_links(ctx, own_compiler);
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
