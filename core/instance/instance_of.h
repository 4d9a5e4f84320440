// How statements and generators reach the instance of their context.
#pragma once
#include <memory>

#include "instance/context.h"
#include "instance/instance.h"
#include "quenscript/errors.h"

namespace qx {

inline instance_type& instance_of(const std::shared_ptr<context_type>& ctx) {
    if (!ctx || !ctx->instance) [[unlikely]]
        throw internal_error("Null pointer accessed.");
    return *ctx->instance;
}

}  // namespace qx
