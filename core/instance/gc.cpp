#include "instance/gc.h"

#include <vector>

#include "codegen/method.h"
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

void release_context(std::shared_ptr<context_type>& ctx) noexcept {
    if (!ctx) return;
    const std::shared_ptr<compiler_type> compiler = ctx->compiler;
    const bool own_compiler = compiler && compiler->context == ctx;
    // Finalizers that run below compile against empty name sets.
    if (own_compiler) {
        compiler->names.reset();
        // Imported files' instances read this instance's scope-stack slot: they go first.
        std::vector<std::shared_ptr<context_type>> imported = std::move(compiler->imported_contexts);
        compiler->imported_contexts.clear();
        for (std::shared_ptr<context_type>& sub : imported) release_context(sub);
    }
    if (const std::shared_ptr<instance_type> instance = ctx->instance) {
        domain_manager::drop_scopes(instance->scopes.own_stack());
        // Values that only hold each other go too, while the program they were
        // made by can still run their finalizers.
        qx_impl::collect_cycles();
    }
    if (own_compiler) {
        compiler->folder = nullptr;
        compiler->import_cache.clear();
        compiler->line_maps.clear();
        compiler->keywords.reset();
        compiler->context.reset();
    }
    if (ctx->instance) ctx->instance->context.reset();
    ctx->compiler.reset();
    ctx->runtime = nullptr;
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
