// The function value of a lambda, made while its expression is normalised.
#pragma once
#include "compiler/normaliser/lambda.h"

namespace qx {

// A script function whose body is one return statement over the lambda's expression.
callable make_lambda_function(const lambda_parts& parts);

}  // namespace qx
