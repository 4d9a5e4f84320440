// One program: its compiler, its instance, and (as a source file) its source text
// and where it came from.
// The layers below the instance see the instance as the evaluator it is built on
// (runtime_of); the instance and translator are only owned here.
#pragma once
#include <memory>

#include "lexer/source_file.h"
#include "quenscript/any.h"
#include "quenscript/errors.h"

namespace qx {

class compiler_type;
class instance_type;
class runtime_type;
class translator_type;

class context_type : public source_file {
public:
    // Shared with every subcontext made from this context.
    std::shared_ptr<compiler_type> compiler;
    std::shared_ptr<instance_type> instance;
    // The instance's evaluator and scopes, set while the instance is attached.
    runtime_type* runtime = nullptr;
    // The grammar, shared with every subcontext; its compiler holds it as its keyword matcher.
    std::shared_ptr<translator_type> translator;
    // The command-line arguments: a constant array, shared with subcontexts.
    qx_impl::any cmd_args;
    // Makes the context a package or imported script compiles into; inherited
    // by subcontexts. Set by whoever puts the context together.
    std::shared_ptr<context_type> (*make_subcontext)(const std::shared_ptr<context_type>& parent) = nullptr;
};

// A context still being built, or already taken down (a finalizer may run after
// that), has neither an evaluator nor a compiler: that is an internal error.
[[noreturn, gnu::cold, gnu::noinline]] inline void throw_no_runtime() { throw internal_error("Null pointer accessed."); }
// Inline in every call: the error's construction is out of line.
[[gnu::always_inline]] inline runtime_type& runtime_of(const context_type* ctx) {
    if (!ctx || !ctx->runtime) [[unlikely]]
        throw_no_runtime();
    return *ctx->runtime;
}

inline runtime_type& runtime_of(const std::shared_ptr<context_type>& ctx) { return runtime_of(ctx.get()); }

inline compiler_type& compiler_of(const context_type* ctx) {
    if (!ctx || !ctx->compiler) [[unlikely]]
        throw internal_error("Null pointer accessed.");
    return *ctx->compiler;
}

inline compiler_type& compiler_of(const std::shared_ptr<context_type>& ctx) { return compiler_of(ctx.get()); }

}  // namespace qx
