// How the instance's own layer and the library reach the instance of a context.
#pragma once
#include <memory>

#include "instance/instance.h"
#include "quenscript/errors.h"
#include "runtime/context.h"

namespace qx {

inline instance_type& instance_of(const context_type* ctx) {
    if (!ctx || !ctx->instance) [[unlikely]]
        throw internal_error("Null pointer accessed.");
    return *ctx->instance;
}

inline instance_type& instance_of(const std::shared_ptr<context_type>& ctx) { return instance_of(ctx.get()); }

}  // namespace qx
