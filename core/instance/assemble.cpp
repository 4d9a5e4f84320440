#include "instance/assemble.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "codegen/translator.h"
#include "compiler/compiler.h"
#include "instance/gc.h"
#include "instance/grammar_rules.h"
#include "instance/instance_of.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "statement/function/lambda.h"
#include "statement/statement.h"
#include "statement/struct_ns/struct_builder.h"

namespace qx {

namespace {

// The value layer's exit handler collects the statements and tokens above it
// through this hook; installed with the first context, since nothing of theirs
// exists before one.
void install_hooks() {
    static bool done = false;
    if (done) return;
    done = true;
    collect_garbage_hook = [] { collect_garbage(); };
    // Registered after every static object exists, so it runs before they go:
    // whatever no collection freed is freed while the pools and namespaces live.
    std::atexit([] { collect_garbage(); });
}

// The contexts made here whose programs are not released yet. Never destroyed:
// a context may go during static destruction.
constinit std::mutex unreleased_lock;
std::unordered_set<const context_type*>& unreleased() {
    static auto* const set = new std::unordered_set<const context_type*>;
    return *set;
}

// One that goes without a release leaves the set as it goes.
struct counted_context final : context_type {
    counted_context() {
        const std::lock_guard<std::mutex> guard(unreleased_lock);
        unreleased().insert(this);
    }
    ~counted_context() { released_context(this); }
};

std::shared_ptr<context_type> new_context() {
    qx_impl::make_member_tables();
    install_hooks();
    return std::make_shared<counted_context>();
}

}  // namespace

std::size_t unreleased_contexts() noexcept {
    const std::lock_guard<std::mutex> guard(unreleased_lock);
    return unreleased().size();
}

void released_context(const context_type* ctx) noexcept {
    const std::lock_guard<std::mutex> guard(unreleased_lock);
    unreleased().erase(ctx);
}

assembly_guard::~assembly_guard() {
    if (!done) release_context(ctx);
}

std::shared_ptr<context_type> assemble_context(const std::deque<qx_impl::any>& args) {
    std::shared_ptr<context_type> ctx = new_context();
    assembly_guard guard{ctx};
    ctx->compiler = std::make_shared<compiler_type>(ctx);
    // Structure numbering and inheritance start afresh with every compiler.
    type_id::inherit_map.clear();
    struct_builder::mParentMap.clear();
    struct_builder::mCount = 0;
    ctx->instance = std::make_shared<instance_type>(ctx, current_process->stack_size);
    ctx->cmd_args = any::make_constant<array_type>(array_type(args.begin(), args.end()));
    ctx->translator = std::make_shared<translator_type>();
    ctx->compiler->keywords = ctx->translator;
    ctx->compiler->make_lambda = make_lambda_function;
    ctx->make_subcontext = assemble_subcontext;
    register_grammar_rules(*ctx->translator);
    guard.dismiss();
    return ctx;
}

std::shared_ptr<context_type> assemble_subcontext(const std::shared_ptr<context_type>& parent) {
    instance_type& parent_instance = instance_of(parent);
    std::shared_ptr<context_type> ctx = new_context();
    assembly_guard guard{ctx};
    ctx->instance =
        std::make_shared<instance_type>(ctx, &parent_instance.external_stack, current_process->stack_size);
    ctx->compiler = parent->compiler;
    ctx->translator = parent->translator;
    ctx->cmd_args = parent->cmd_args;
    ctx->make_subcontext = parent->make_subcontext;
    guard.dismiss();
    return ctx;
}

}  // namespace qx
