#include "codegen/generators/control_rules.h"

#include "codegen/generators/control_block.h"
#include "codegen/generators/control_for.h"
#include "codegen/generators/control_foreach.h"
#include "codegen/generators/control_loops.h"
#include "codegen/generators/control_switch.h"
#include "codegen/generators/control_try.h"
#include "codegen/generators/function_generators.h"
#include "codegen/generators/struct_generators.h"
#include "compiler/normaliser/lambda.h"
#include "instance/context.h"
#include "instance/instance.h"
#include "statement/function/definition.h"

namespace qx_impl {

using namespace qx;

method_base* make_control_flow_generator(std::size_t rule) {
    install_statement_hooks();
    switch (rule) {
    case 10: return new method_block;
    case 11: return new method_namespace;
    case 12: return new method_if;
    case 13: return new method_else;
    case 14: return new method_switch;
    case 15: return new method_case;
    case 16: return new method_default;
    case 17: return new method_while;
    case 18: return new method_until;
    case 19: return new method_loop;
    case 20: return new method_for;
    case 21: return new method_for_do;
    case 22: return new method_foreach;
    case 23: return new method_foreach_do;
    case 26:
    case 27: return new method_function;
    case 28: return new method_return;
    case 29: return new method_return_no_value;
    case 30:
    case 31: return new method_struct;
    case 32: return new method_try;
    case 33: return new method_catch;
    case 34: return new method_throw;
    default: return nullptr;
    }
}

namespace {

// A lambda: its body is one return statement over the lambda's expression.
callable make_lambda(const lambda_parts& parts) {
    auto* body = new statement_return(parts.context, parts.line, expr_tree());
    body->mTree.root = expr_tree::copy(parts.body, nullptr);
    function f(parts.context, parts.declaration, body, parts.variadic, true, parts.names, statement_list{body});
    f.mBindSelf = parts.variadic && parts.uses_self;
    return callable{std::function<any(args_type&)>(std::move(f)), callable::plain};
}

}  // namespace

void install_statement_hooks() noexcept {
    make_lambda_function = make_lambda;
}

}  // namespace qx_impl
