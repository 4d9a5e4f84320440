// The grammar as data: rules of keyword and expression positions, each with the
// generator that turns lines of that shape into statements.
#pragma once
#include <memory>
#include <vector>

#include "compiler/keyword_matcher.h"
#include "lexer/tokens.h"
#include "statement/statement.h"

namespace qx {

class context_type;
class method_base;

class translator_type final : public keyword_matcher {
public:
    struct rule {
        // Keyword tokens, expression placeholders (empty trees), one endline token last.
        token_line pattern;
        method_base* generator;
    };

    void add_rule(const token_line& pattern, method_base* generator);
    const std::vector<rule>& rules() const noexcept { return grammar; }

    // Turns identifiers spelled like keywords into keyword tokens wherever a rule
    // expects that keyword; tokens is one statement's run without its endline.
    void match_keywords(token_line& tokens) const override;

    // The generator of the only rule that fits a finished line.
    method_base* match(const token_line& line) const;

    // Translates lines into statements appended to out. raw: the lines come straight
    // from the token-line builder, so each is reduced first and the compile-time
    // hooks and block scopes run; otherwise they are a block's inner lines.
    void translate(const std::shared_ptr<context_type>& ctx, const token_lines& lines, statement_list& out,
                   bool raw) const;

    // Translates the body of a block, the lines after its opening line, in nested
    // mode. The body lines are taken out of block; its opening line stays.
    void translate_body(const std::shared_ptr<context_type>& ctx, token_lines& block, statement_list& out) const;

    // What the translator learnt of a line while it collected a block: the
    // generator the line matched and, for a block opener, the number of lines of
    // its block (the opener and its body, not its closing line).
    struct line_plan {
        method_base* generator;
        std::size_t span;
    };

private:
    // The walk over lines as they come, collecting each outermost block.
    void walk(const std::shared_ptr<context_type>& ctx, const token_lines& lines, statement_list& out,
              bool raw) const;
    // The nested walk over lines whose blocks are known from their plan: each
    // block is handed over whole, so no line is matched or visited twice.
    void walk_planned(const std::shared_ptr<context_type>& ctx, token_lines& lines, const line_plan* plan,
                      statement_list& out) const;
    // The plan of lines, when every line matches a rule of kind single or block
    // and the blocks close properly; false otherwise.
    bool plan_lines(const token_lines& lines, std::vector<line_plan>& plan) const;

    std::vector<rule> grammar;
};

}  // namespace qx
