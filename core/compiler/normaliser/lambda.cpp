// Lambdas: [](a, b) -> body compiles, at normalisation time, into a function value.
#include "compiler/normaliser/lambda.h"

#include <algorithm>

#include "compiler/normaliser/normaliser.h"

namespace qx {

namespace normaliser {

namespace {

// The parameter part is normalised with in_lambda_args set, and only then.
class lambda_args_scope {
public:
    explicit lambda_args_scope(bool& target) noexcept : flag(target) { flag = true; }
    // Runs on an exception too, so a parameter part that trim_expr refuses does not leave the
    // compiler's flag set.
    ~lambda_args_scope() { flag = false; }
    lambda_args_scope(const lambda_args_scope&) = delete;
    lambda_args_scope& operator=(const lambda_args_scope&) = delete;

private:
    bool& flag;
};

// Collects the parameter names; answers whether the lambda is variadic.
bool collect_parameters(const token_arglist& args, std::vector<std::string>& names) {
    bool variadic = false;
    for (const expr_tree& parameter : args.trees) {
        token_base* t = parameter.root ? parameter.root->data : nullptr;
        if (!t) throw internal_error("Null pointer accessed.");
        // A parameter spelled like a struct member may already have been rewritten to this.name.
        // Testing for that first reports the collision by name instead of the vaguer error for an
        // unexpected element.
        compiler_type::try_fix_this_deduction(parameter.begin());
        if (t->get_type() == token_types::id) {
            const std::string& name = static_cast<token_id*>(t)->id.name;
            if (std::find(names.begin(), names.end(), name) != names.end())
                throw compile_error("Redefinition of function argument.");
            names.push_back(name);
        } else if (t->get_type() == token_types::vargs) {
            // The variadic parameter is accepted only while names is empty, so one that follows a
            // plain parameter or another variadic one is refused.
            if (!names.empty()) throw compile_error("Redefinition of function argument(Multi-define of vargs).");
            names.push_back(static_cast<token_vargs*>(t)->name);
            variadic = true;
        } else {
            throw compile_error("Unexpected element in function argument list.");
        }
    }
    return variadic;
}

}  // namespace

// Normalises both sides, checks their shape, gathers the parts and replaces n's token with the
// finished function value. The parameter side needs the flag, because trim_expr accepts the
// [lambda] marker only while in_lambda_args is set and then puts the argument list in the marker's
// place.
void make_lambda(compiler_type& compiler, expr_tree& tree, node* n, compiler_type::trim_type mode) {
    {
        lambda_args_scope args_scope(compiler.in_lambda_args);
        compiler.trim_expr(tree, n->left, mode);
    }
    // With keep_names a bare identifier in the body is not deduced to this.name, so it can still
    // refer to a parameter.
    compiler.trim_expr(tree, n->right, compiler_type::trim_type::keep_names);
    if (!holds_kind(n->left, token_types::arglist) || !holds(n->right))
        throw compile_error("Wrong grammar for lambda expression.");

    lambda_parts parts;
    parts.variadic = collect_parameters(*static_cast<token_arglist*>(n->left->data), parts.names);
    parts.uses_self = compiler_type::find_id_ref(n->right, "self");
    // A variadic lambda gets no extra parameter. Otherwise "self" goes in front: names a, b become
    // self, a, b and the declaration reads "function [lambda](self, a, b)". A parameter already
    // called self would then appear twice, hence the refusal.
    if (parts.uses_self && !parts.variadic) {
        if (std::find(parts.names.begin(), parts.names.end(), "self") != parts.names.end())
            throw runtime_error("Overwrite the default argument \"self\".");
        parts.names.insert(parts.names.begin(), "self");
    }
    parts.declaration = "function [lambda](";
    for (std::size_t i = 0; i < parts.names.size(); ++i) {
        if (i) parts.declaration += ", ";
        parts.declaration += parts.names[i];
    }
    parts.declaration += ')';
    parts.context = compiler.context;
    parts.body = n->right;
    parts.line = n->data->get_line_num();

    if (!compiler.make_lambda) throw internal_error("Lambda functions are not available.");
    any value = any::make_protect<callable>(compiler.make_lambda(parts));
    if (parts.uses_self) {
        // Bound later to the object it is reached through; unbound it sees the null value.
        any method = any::make<object_method>(any(), std::move(value), false);
        method.protect();
        value = std::move(method);
    }
    n->data = compiler.new_value(value);
}

}  // namespace normaliser
}  // namespace qx
