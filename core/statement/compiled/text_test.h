// Conditions that compare a text with a text constant: x == "text" and
// x != "text" (the constant on either side), x a name or name[i] with i a
// name or number constant, read in place without a record for either side.
#pragma once
#include <string>

#include "statement/compiled/forms.h"

namespace qx::compiled {

// The text constant n holds, or nullptr.
const std::string* text_at(const node* n) noexcept;

// Keeps the text a condition of that shape compares with, with its nodes.
void hold_text(test& t, const std::string& text);

// The check of one of those shapes (test::shape::text_equal to
// element_text_unequal), its operands set by select_test.
test::check_fn text_routine(test::shape s);

}  // namespace qx::compiled
