// Calls of the built-in to_string by name as operands of a sum: a whole
// number's text goes straight into the sum's text, without the record the
// call would make for it (eval/builtin_calls.cpp, eval/sums.cpp).
#pragma once
#include <charconv>
#include <cstdint>

#include "quenscript/whole_value.h"
#include "runtime/runtime.h"

namespace qx {

// What to_string gives for a whole number, held in place.
struct number_text {
    char digits[24];
    std::uint8_t size;
};

// The text numeric_to_text gives n when that is a whole number's digits: an
// integer, or a whole float with no more digits than the output precision
// shows in the fixed form. False for anything else (its text is the
// printer's), and text is then unset.
inline bool whole_number_digits(const numeric& n, int precision, number_text& text) noexcept {
    std::int64_t i;
    if (n.is_integer) {
        i = n.value.i;
    } else if (!whole_value(n.value.f, i)) {
        return false;
    }
    char* end = std::to_chars(text.digits, text.digits + sizeof text.digits, i).ptr;
    text.size = static_cast<std::uint8_t>(end - text.digits);
    if (n.is_integer) return true;
    const long digits = text.size - (i < 0 ? 1 : 0);
    // As numeric_to_text: %g writes the fixed form while the exponent is below
    // the precision (6 when none is given, 1 for 0).
    const long limit = precision < 0 ? 6 : precision == 0 ? 1 : precision;
    return digits <= limit;
}

// The handler a call of the built-in to_string by name is decoded into: the
// call, as every other built-in call by name runs.
any on_to_string_call(runtime_type& rt, const runtime_type::node* n);

// The call at n, decoded as on_to_string_call, evaluated as that runs it (the
// same callee, argument, checks and errors), except that when the built-in
// runs on a whole number its text goes into text and out is left empty;
// otherwise out is the call's value and text.size is 0.
void to_string_operand(runtime_type& rt, const runtime_type::node* n, any& out, number_text& text);

}  // namespace qx
