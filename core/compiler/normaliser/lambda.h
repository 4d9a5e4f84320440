// What the normaliser hands to the function layer to make a lambda's function.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lexer/tokens.h"
#include "quenscript/value.h"

namespace qx {

class context_type;

struct lambda_parts {
    std::shared_ptr<context_type> context;
    // "function [lambda](a, b)"
    std::string declaration;
    // Parameter names; "self" first when the body uses it and the lambda is not variadic.
    std::vector<std::string> names;
    // The body; the return statement keeps its own copy.
    const expr_tree::node* body = nullptr;
    // Line of the [lambda] marker, for the return statement's endline token.
    std::uint64_t line = 1;
    bool variadic = false;
    // Whether the body names "self": only then is the first argument bound to it.
    bool uses_self = false;
};

// Makes the plain callable of a lambda (a script function with an expression
// body). The function layer provides it; a compiler without one refuses lambdas.
using lambda_maker = callable (*)(const lambda_parts&);

}  // namespace qx
