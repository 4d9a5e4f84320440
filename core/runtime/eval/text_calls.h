// Calls of the built-in to_string by name as operands of a sum: a whole
// number's text goes straight into the sum's text, without the record the
// call would make for it (eval/builtin_calls.cpp, eval/sums.cpp).
#pragma once
#include <cstdint>

#include "runtime/runtime.h"

namespace qx {

// What to_string gives for a whole number, held in place.
struct number_text {
    char digits[24];
    std::uint8_t size;
};

// The handler a call of the built-in to_string by name is decoded into: the
// call, as every other built-in call by name runs.
any on_to_string_call(runtime_type& rt, const runtime_type::node* n);

// The call at n, decoded as on_to_string_call, evaluated as that runs it (the
// same callee, argument, checks and errors), except that when the built-in
// runs on a whole number its text goes into text and out is left empty;
// otherwise out is the call's value and text.size is 0.
void to_string_operand(runtime_type& rt, const runtime_type::node* n, any& out, number_text& text);

}  // namespace qx
