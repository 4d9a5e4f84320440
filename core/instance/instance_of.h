// How statements, generators and the layers below reach the instance and the
// compiler of their context. A context still being built, or already taken down
// (a finalizer may run after that), has neither: that is an internal error.
#pragma once
#include <memory>

#include "instance/context.h"
#include "instance/instance.h"
#include "quenscript/errors.h"

namespace qx {

inline instance_type& instance_of(const context_type* ctx) {
    if (!ctx || !ctx->instance) [[unlikely]]
        throw internal_error("Null pointer accessed.");
    return *ctx->instance;
}

inline instance_type& instance_of(const std::shared_ptr<context_type>& ctx) { return instance_of(ctx.get()); }

inline compiler_type& compiler_of(const context_type* ctx) {
    if (!ctx || !ctx->compiler) [[unlikely]]
        throw internal_error("Null pointer accessed.");
    return *ctx->compiler;
}

inline compiler_type& compiler_of(const std::shared_ptr<context_type>& ctx) { return compiler_of(ctx.get()); }

}  // namespace qx
