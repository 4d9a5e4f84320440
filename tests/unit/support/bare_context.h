// A context with a compiler and an instance and nothing else registered: enough
// to compile and evaluate expressions. Taking it down frees every parse object.
#pragma once
#include <deque>
#include <memory>
#include <string>

#include "codegen/translator.h"
#include "compiler/compiler.h"
#include "runtime/context.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "statement/function/lambda.h"

namespace qx_test {

struct bare_context {
    std::shared_ptr<qx::context_type> ctx = std::make_shared<qx::context_type>();

    bare_context() {
        ctx->compiler = std::make_shared<qx::compiler_type>(ctx);
        ctx->instance = std::make_shared<qx::instance_type>(ctx, 64);
        ctx->translator = std::make_shared<qx::translator_type>();
        ctx->compiler->keywords = ctx->translator;
        ctx->compiler->make_lambda = qx::make_lambda_function;
    }
    bare_context(const bare_context&) = delete;
    bare_context& operator=(const bare_context&) = delete;

    ~bare_context() {
        ctx->instance->scopes.global().clear();
        ctx->compiler->context.reset();
        ctx->instance->context.reset();
        ctx->instance.reset();
        ctx->compiler.reset();
        ctx->translator.reset();
        qx::token_base::release_values();
        qx::token_base::destroy_all();
    }

    // A global name, declared so that compiling finds it.
    void define(const std::string& name, qx::any v) {
        ctx->compiler->names.declare(name);
        ctx->instance->scopes.add_var_no_return(name, v);
    }

    // Compiles expression text into tree; compile errors pass to the caller.
    void build(const std::string& text, qx::expr_tree& tree) {
        std::deque<char> buf(text.begin(), text.end());
        ctx->compiler->build_expr(buf, tree, qx::charset::utf8);
    }
};

}  // namespace qx_test
