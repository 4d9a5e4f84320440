#include "instance/instance.h"

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "statement/seams.h"

namespace qx {

instance_type::instance_type(std::shared_ptr<context_type> ctx, std::uint64_t stack_size)
    : runtime_type(stack_size),
      external_stack(scopes.own_slot()),
      external_stack_slot(&external_stack),
      context(std::move(ctx)) {
    attach();
}

instance_type::instance_type(std::shared_ptr<context_type> ctx, scope_slot* slot, std::uint64_t stack_size)
    : runtime_type(*slot, stack_size),
      external_stack(scopes.own_slot()),
      external_stack_slot(slot),
      context(std::move(ctx)) {
    attach();
}

instance_type::~instance_type() {
    if (const std::shared_ptr<context_type> ctx = evaluating_for.lock())
        if (ctx->runtime == this) ctx->runtime = nullptr;
    if (const std::shared_ptr<compiler_type> compiler = folding_for.lock())
        if (compiler->folder == this) compiler->folder = nullptr;
}

// A subcontext shares its parent's compiler, which keeps folding through the
// parent's instance.
void instance_type::attach() {
    // The runtime's seams into the statements, filled before the first script
    // of any instance runs; once, on whichever thread makes the first.
    static const bool seams_filled = (fill_statement_seams(seams), true);
    (void)seams_filled;
    if (!context) return;
    context->runtime = this;
    evaluating_for = context;
    if (!context->compiler || context->compiler->context != context) return;
    context->compiler->folder = this;
    folding_for = context->compiler;
}

}  // namespace qx
