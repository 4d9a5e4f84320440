/*
 * Builds struct and namespace statements from a block: the body is translated first, then each
 * resulting statement is checked against the kinds that block allows. Preprocess leaves a marker
 * in compile-time state before the body is handled. For a namespace, postprocess reads the marker
 * back and defines the namespace under that name.
 */
#include "codegen/generators/struct_generators.h"

#include <memory>

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "runtime/name_space.h"
#include "statement/function/definition.h"
#include "statement/struct_ns/namespace.h"
#include "statement/struct_ns/struct.h"

namespace qx {

using namespace qx_impl;

void method_struct::preprocess(const context_ref& ctx, token_lines& lines) {
    name_sets& names = compiler_of(ctx).names;
    names.declare(struct_marker);
    // Five tokens are struct E extends E plus one more on the line, so parent is declared just for
    // a struct that has one.
    if (lines.front().size() == 5) names.declare("parent");
}

statement_base* method_struct::translate(const context_ref& ctx, token_lines& lines) {
    const token_line& first = lines.front();
    const std::string* name = root_name(expr_at(first, 1));
    if (!name) throw compile_error("Wrong grammar for struct definition, expect <id>");
    // Stays an empty tree when the line has no extends part.
    expr_tree parent;
    if (first.size() == 5) parent = expr_at(first, 3);
    statement_list body = translate_body(ctx, lines);
    for (statement_base* s : body) {
        switch (s->get_type()) {
        case statement_types::var: break;
        case statement_types::function: {
            // The body was translated like any other, so a function becomes a member only here:
            // this is reserved as a variable and the member flag is set before the struct takes
            // the body.
            auto* f = static_cast<statement_function*>(s);
            f->mFunc.add_reserve_var("this", true);
            f->mIsMember = true;
            break;
        }
        default: throw compile_error("Unexpected statement in structure definition.");
        }
    }
    return new statement_struct(ctx, first_line_number(lines), *name, std::move(parent), std::move(body));
}

namespace {

const std::string& namespace_name(const token_lines& lines) {
    const std::string* name = root_name(expr_at(lines.front(), 1));
    if (!name) throw compile_error("Wrong grammar for namespace definition, expect <id>");
    return *name;
}

}  // namespace

void method_namespace::preprocess(const context_ref& ctx, token_lines& lines) {
    scopes_of(ctx).add_var_no_return(namespace_marker, any::make<std::string>(namespace_name(lines)));
}

// No lines are passed in, so the name comes from the marker that preprocess bound; without it the
// namespace cannot be named and the call throws.
void method_namespace::postprocess(const context_ref& ctx, domain_type& scope) {
    any value = make_namespace(std::make_shared<name_space>(scope));
    if (!scope.contains(namespace_marker)) throw_undefined_variable(namespace_marker);
    const std::string name = scope.get_var(namespace_marker).const_val<std::string>();
    scopes_of(ctx).add_var_no_return(name, value);
}

statement_base* method_namespace::translate(const context_ref& ctx, token_lines& lines) {
    const std::string& name = namespace_name(lines);
    statement_list body = translate_body(ctx, lines);
    // Nested namespaces and structs are allowed, while an expression line, for example, is
    // refused.
    for (const statement_base* s : body) {
        switch (s->get_type()) {
        case statement_types::import_:
        case statement_types::involve:
        case statement_types::var:
        case statement_types::function:
        case statement_types::name_space:
        case statement_types::struct_: break;
        default: throw compile_error("Unexpected statement in namespace definition.");
        }
    }
    return new statement_namespace(ctx, first_line_number(lines), name, std::move(body));
}

}  // namespace qx
