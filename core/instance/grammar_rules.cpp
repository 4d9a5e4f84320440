/*
 * Turns a fixed table of line shapes into the rules a translator matches source lines against.
 * Each row pairs a shape text with a function that creates its generator; registration walks the
 * rows in order, splits the shape into words, builds one token per word and hands the pattern to
 * the translator with a new generator.
 */
#include "instance/grammar_rules.h"

#include <array>
#include <sstream>
#include <string>

#include "codegen/generators/control_block.h"
#include "codegen/generators/control_for.h"
#include "codegen/generators/control_foreach.h"
#include "codegen/generators/control_loops.h"
#include "codegen/generators/control_switch.h"
#include "codegen/generators/control_try.h"
#include "codegen/generators/definitions.h"
#include "codegen/generators/expression.h"
#include "codegen/generators/function_generators.h"
#include "codegen/generators/imports.h"
#include "codegen/generators/struct_generators.h"
#include "codegen/method.h"
#include "codegen/translator.h"
#include "compiler/compiler.h"
#include "lexer/tokens.h"

namespace qx {

namespace {

// One instance per generator class gives the table plain function pointers of a single type,
// whatever class each row creates.
template <class G>
method_base* make() {
    // Rows naming the same class still get separate objects, as the two "function" shapes do.
    return new G();
}

// The size is part of the type: a 35th row does not compile, and a missing one leaves a zeroed row
// whose null make gets it skipped.
const std::array<grammar_rule_row, 34> rows{{
    {"E", make<method_expression>},
    {"import E", make<method_import>},
    {"import E as E", make<method_import_as>},
    {"package E", make<method_package>},
    {"using E", make<method_involve>},
    {"var E", make<method_var>},
    {"link E", make<method_link>},
    {"constant E", make<method_constant>},
    {"end", make<method_end>},
    {"block", make<method_block>},
    {"namespace E", make<method_namespace>},
    {"if E", make<method_if>},
    {"else", make<method_else>},
    {"switch E", make<method_switch>},
    {"case E", make<method_case>},
    {"default", make<method_default>},
    {"while E", make<method_while>},
    {"until E", make<method_until>},
    {"loop", make<method_loop>},
    {"for E", make<method_for>},
    {"for E do E", make<method_for_do>},
    {"foreach E in E", make<method_foreach>},
    {"foreach E in E do E", make<method_foreach_do>},
    {"break", make<method_break>},
    {"continue", make<method_continue>},
    {"function E", make<method_function>},
    {"function E override", make<method_function>},
    {"return E", make<method_return>},
    {"return", make<method_return_no_value>},
    {"struct E", make<method_struct>},
    {"struct E extends E", make<method_struct>},
    {"try", make<method_try>},
    {"catch E", make<method_catch>},
    {"throw E", make<method_throw>},
}};

}  // namespace

std::span<const grammar_rule_row> grammar_rule_table() { return rows; }

void register_grammar_rules(translator_type& translator) {
    for (const grammar_rule_row& row : rows) {
        // Tested before shape is read, since a zeroed row has a null shape too.
        if (!row.make) continue;
        method_base* generator = row.make();
        token_line pattern;
        std::istringstream words(row.shape);
        for (std::string word; words >> word;) {
            // "for E do E" becomes five tokens: for, expression, do, expression, endline.
            if (word == "E")
                pattern.push_back(new token_expr());
            else
                pattern.push_back(new token_action(compiler_type::action_map.match(word)));
        }
        pattern.push_back(new token_endline(0));
        translator.add_rule(pattern, generator);
    }
}

}  // namespace qx
