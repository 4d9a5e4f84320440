#include "instance/grammar_rules.h"

#include <array>
#include <sstream>
#include <string>

#include "codegen/generators/control_rules.h"
#include "codegen/generators/control_rules.h"
#include "codegen/generators/definitions.h"
#include "codegen/generators/expression.h"
#include "codegen/method.h"
#include "compiler/compiler.h"
#include "lexer/tokens.h"

namespace qx {

namespace {

template <class G>
method_base* make() {
    return new G();
}

// Rows whose generator is still null are registered once their generator exists.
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
    {"block", qx_impl::control_flow_generator<10>},
    {"namespace E", qx_impl::control_flow_generator<11>},
    {"if E", qx_impl::control_flow_generator<12>},
    {"else", qx_impl::control_flow_generator<13>},
    {"switch E", qx_impl::control_flow_generator<14>},
    {"case E", qx_impl::control_flow_generator<15>},
    {"default", qx_impl::control_flow_generator<16>},
    {"while E", qx_impl::control_flow_generator<17>},
    {"until E", qx_impl::control_flow_generator<18>},
    {"loop", qx_impl::control_flow_generator<19>},
    {"for E", qx_impl::control_flow_generator<20>},
    {"for E do E", qx_impl::control_flow_generator<21>},
    {"foreach E in E", qx_impl::control_flow_generator<22>},
    {"foreach E in E do E", qx_impl::control_flow_generator<23>},
    {"break", make<method_break>},
    {"continue", make<method_continue>},
    {"function E", qx_impl::control_flow_generator<26>},
    {"function E override", qx_impl::control_flow_generator<27>},
    {"return E", qx_impl::control_flow_generator<28>},
    {"return", qx_impl::control_flow_generator<29>},
    {"struct E", qx_impl::control_flow_generator<30>},
    {"struct E extends E", qx_impl::control_flow_generator<31>},
    {"try", qx_impl::control_flow_generator<32>},
    {"catch E", qx_impl::control_flow_generator<33>},
    {"throw E", qx_impl::control_flow_generator<34>},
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
