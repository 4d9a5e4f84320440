#include "compiler/token_lines.h"

#include <utility>

#include "compiler/compiler.h"

namespace qx {

namespace {

bool is_semicolon(const token_base* t) noexcept {
    return t->get_type() == token_types::signal && static_cast<const token_signal*>(t)->signal == signal_types::endline;
}

}  // namespace

void cut_token_lines(const keyword_matcher* keywords, token_line& tokens, token_lines& lines) {
    token_line input;
    input.swap(tokens);

    // Statements: the matcher sees each run between keywords and endlines.
    token_line run;
    for (token_base* t : input) {
        // The replaced semicolon stays registered for garbage collection.
        if (is_semicolon(t)) t = new token_endline(t->get_line_num());
        const token_types kind = t->get_type();
        if (kind != token_types::action && kind != token_types::endline) {
            run.push_back(t);
            continue;
        }
        if (!run.empty()) {
            if (keywords) keywords->match_keywords(run);
            tokens.insert(tokens.end(), run.begin(), run.end());
            run.clear();
        }
        tokens.push_back(t);
    }
    // A run that nothing ends is dropped; producers always end with an endline.

    // Lines: a lone endline is an empty statement and is dropped.
    token_line line;
    for (token_base* t : tokens) {
        line.push_back(t);
        if (t->get_type() != token_types::endline) continue;
        if (line.size() > 1) lines.push_back(std::move(line));
        line.clear();
    }
    if (line.size() > 1) lines.push_back(std::move(line));
}

void compiler_type::process_token_buff(token_line& tokens, token_lines& lines) {
    cut_token_lines(keywords.get(), tokens, lines);
}

}  // namespace qx
