// The grammar of the language: which line shapes exist and which generator
// handles each. Every new compiler gets the rules in this order.
#pragma once
#include <span>

namespace qx {

class method_base;
class translator_type;

struct grammar_rule_row {
    // The pattern, word by word: a keyword, or E for an expression position; the
    // endline that ends every pattern is implied.
    const char* shape;
    // Makes the rule's own generator; null while the generator is not built.
    method_base* (*make)();
};

// All 34 rows, in registration order.
std::span<const grammar_rule_row> grammar_rule_table();

// Appends a rule for every row whose generator exists, in table order.
void register_grammar_rules(translator_type& translator);

}  // namespace qx
