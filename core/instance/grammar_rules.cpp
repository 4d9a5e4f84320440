#include "instance/grammar_rules.h"

#include <array>
#include <sstream>
#include <string>

#include "codegen/generators/control_block.h"
#include "codegen/generators/control_for.h"
#include "codegen/generators/control_foreach.h"
#include "codegen/generators/control_loops.h"
#include "codegen/generators/control_rules.h"
#include "codegen/generators/control_switch.h"
#include "codegen/generators/control_try.h"
#include "codegen/generators/definitions.h"
#include "codegen/generators/expression.h"
#include "codegen/generators/function_generators.h"
#include "codegen/generators/struct_generators.h"
#include "codegen/method.h"
#include "codegen/translator.h"
#include "compiler/compiler.h"
#include "lexer/tokens.h"

namespace qx {

namespace {

template <class G>
method_base* make() {
    return new G();
}

// Rows whose generator is still null are registered once their generator exists.
// The control generators go through control_generator, which installs the
// statement hooks they rely on.
const std::array<grammar_rule_row, 34> rows{{
    {"E", make<method_expression>},
    {"import E", nullptr},
    {"import E as E", nullptr},
    {"package E", nullptr},
    {"using E", nullptr},
    {"var E", make<method_var>},
    {"link E", make<method_link>},
    {"constant E", make<method_constant>},
    {"end", make<method_end>},
    {"block", qx_impl::control_generator<method_block>},
    {"namespace E", qx_impl::control_generator<method_namespace>},
    {"if E", qx_impl::control_generator<method_if>},
    {"else", qx_impl::control_generator<method_else>},
    {"switch E", qx_impl::control_generator<method_switch>},
    {"case E", qx_impl::control_generator<method_case>},
    {"default", qx_impl::control_generator<method_default>},
    {"while E", qx_impl::control_generator<method_while>},
    {"until E", qx_impl::control_generator<method_until>},
    {"loop", qx_impl::control_generator<method_loop>},
    {"for E", qx_impl::control_generator<method_for>},
    {"for E do E", qx_impl::control_generator<method_for_do>},
    {"foreach E in E", qx_impl::control_generator<method_foreach>},
    {"foreach E in E do E", qx_impl::control_generator<method_foreach_do>},
    {"break", make<method_break>},
    {"continue", make<method_continue>},
    {"function E", qx_impl::control_generator<method_function>},
    {"function E override", qx_impl::control_generator<method_function>},
    {"return E", qx_impl::control_generator<method_return>},
    {"return", qx_impl::control_generator<method_return_no_value>},
    {"struct E", qx_impl::control_generator<method_struct>},
    {"struct E extends E", qx_impl::control_generator<method_struct>},
    {"try", qx_impl::control_generator<method_try>},
    {"catch E", qx_impl::control_generator<method_catch>},
    {"throw E", qx_impl::control_generator<method_throw>},
}};

}  // namespace

std::span<const grammar_rule_row> grammar_rule_table() { return rows; }

void register_grammar_rules(translator_type& translator) {
    for (const grammar_rule_row& row : rows) {
        if (!row.make) continue;
        method_base* generator = row.make();
        token_line pattern;
        std::istringstream words(row.shape);
        for (std::string word; words >> word;) {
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
