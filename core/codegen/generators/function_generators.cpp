/*
 * Turns function definitions and both forms of return into statements. For a function, preprocess
 * checks the shape of the head and declares the parameters while compiling. Translate then casts
 * the same tokens without testing them again, so it relies on preprocess having accepted the line;
 * it reads the head, translates the body and hands both to the statement.
 */
#include "codegen/generators/function_generators.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/token_tests.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/function/definition.h"

namespace qx {

using namespace qx_impl;
using token_tests::token_of;

namespace {

bool is_call(const token_base* t) noexcept {
    return t->get_type() == token_types::signal && static_cast<const token_signal*>(t)->signal == signal_types::fcall;
}

// The parameter list of a function head that preprocess has checked.
const token_arglist& parameters_of(const expr_tree& head) {
    return *static_cast<const token_arglist*>(token_of(head.begin().right()));
}

}  // namespace

void method_function::preprocess(const context_ref& ctx, token_lines& lines) {
    const expr_tree& head = expr_at(lines.front(), 1);
    // For f(a, b) the root is the fcall signal, its left child the id f and its right child the
    // argument list. Each is tested in turn, because the casts that follow are unchecked.
    if (!is_call(token_of(head.begin()))) throw compile_error("Wrong grammar for function definition.");
    if (token_of(head.begin().left())->get_type() != token_types::id)
        throw compile_error("Wrong grammar for function definition, expect function name.");
    if (token_of(head.begin().right())->get_type() != token_types::arglist)
        throw compile_error("Wrong grammar for function definition, expect argument list.");

    name_sets& declared = compiler_of(ctx).names;
    // Duplicates are looked up in this list and not in declared, so f(a, a) throws at the second
    // a.
    std::vector<std::string> names;
    for (const expr_tree& parameter : parameters_of(head).trees) {
        // Runs before the token is read, so the kind tests below see the parameter as the fix
        // leaves it.
        compiler_type::try_fix_this_deduction(parameter.begin());
        token_base* t = token_of(parameter.begin());
        if (t->get_type() == token_types::id) {
            const std::string& name = static_cast<token_id*>(t)->id.name;
            if (std::find(names.begin(), names.end(), name) != names.end())
                throw compile_error("Redefinition of function argument.");
            declared.declare(name);
            names.push_back(name);
        } else if (t->get_type() == token_types::vargs) {
            // A vargs parameter that follows another parameter is refused.
            if (!names.empty()) throw compile_error("Redefinition of function argument(Multi-define of vargs).");
            const std::string& name = static_cast<token_vargs*>(t)->name;
            declared.declare(name);
            names.push_back(name);
        } else {
            throw compile_error("Unexpected element in function argument list.");
        }
    }
}

statement_base* method_function::translate(const context_ref& ctx, token_lines& lines) {
    const token_line& first = lines.front();
    const expr_tree& head = expr_at(first, 1);
    const std::string& name = static_cast<token_id*>(token_of(head.begin().left()))->id.name;
    std::vector<std::string> args;
    bool vargs = false;
    for (const expr_tree& parameter : parameters_of(head).trees) {
        token_base* t = token_of(parameter.begin());
        if (t->get_type() == token_types::vargs) {
            args.push_back(static_cast<token_vargs*>(t)->name);
            vargs = true;
        } else {
            args.push_back(static_cast<token_id*>(t)->id.name);
        }
    }
    // The line carries one token beyond those of its grammar, so function E has three and function
    // E override has four.
    const bool override_ = first.size() == 4;
    statement_list body = translate_body(ctx, lines);

    // Rebuilds the text of the head: f with a and b gives function f(a, b), followed by override
    // when set. It has to be finished before args is moved into the statement below.
    std::string decl = "function " + name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) decl += ", ";
        decl += args[i];
    }
    decl += ')';
    if (override_) decl += " override";
    return new statement_function(ctx, first_line_number(lines), name, std::move(decl), std::move(args),
                                  std::move(body), override_, vargs);
}

statement_base* method_return::translate(const context_ref& ctx, token_lines& lines) {
    return new statement_return(ctx, first_line_number(lines), expr_at(lines.front(), 1));
}

statement_base* method_return_no_value::translate(const context_ref& ctx, token_lines& lines) {
    // Every run of this statement returns the same null pointer record.
    expr_tree tree;
    // The tree holds a ready value token, which lets a bare return use the same statement type as
    // a return with an expression.
    tree.push_root(new token_value(make_null_pointer()));
    return new statement_return(ctx, first_line_number(lines), std::move(tree));
}

}  // namespace qx
