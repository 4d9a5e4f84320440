// The character lexer: one source line to tokens.
#include "lexer/lexer.h"
#include "quenscript/process.h"
#include "quenscript/value.h"

namespace qx {

namespace {

// What the characters collected in pending are, and so what emit_run makes of them. A suffix run
// starts only right after a string's closing quote.
enum class run_kind { none, signal, number, identifier, suffix };

}  // namespace

// Walks the line once, as a state machine with two modes: inside quotes, where characters are
// taken literally, and outside, where neighbouring characters of one kind gather into a run.
// Tokens are appended as they are finished, so an error later in the line leaves the earlier ones
// in out.
void lexer_type::process_char_buff(const char_buff& line, token_line& out, charset cs) {
    if (line.empty()) throw compile_error("Received empty character buffer.");
    const codecvt::charset& conv = codecvt::get(cs);
    const std::u32string wide = conv.local2wide(line);
    const std::size_t n = wide.size();

    std::u32string pending;
    bool in_string = false, in_char = false, escape = false;
    run_kind run = run_kind::none;
    // Points at a token already in out whose suffix is still being read; set only while run is
    // suffix.
    token_literal* suffixed = nullptr;

    // Signal characters are ASCII, whose bytes are the same in every charset.
    auto emit_signals = [&](const std::u32string& text) {
        std::string current;
        auto flush = [&] {
            const signal_types s = signal_map.match(current);
            if (s == signal_types::error) throw compile_error("Unknown signal.");
            out.push_back(new token_signal(s));
        };
        // Splits greedily: current grows for as long as the map knows the longer text. If the map
        // has + and ++ but not +++, the run +++ gives ++ and then +.
        for (char32_t c : text) {
            current.push_back(static_cast<char>(c));
            if (signal_map.contains(std::string_view(current))) continue;
            current.pop_back();
            flush();
            // The character that did not fit opens the next signal unchecked; a following
            // character may still extend it, otherwise flush judges it.
            current.assign(1, static_cast<char>(c));
        }
        if (!current.empty()) flush();
    };

    // Ends the current run and resets to none, so calling it with no run open is harmless.
    auto emit_run = [&] {
        switch (run) {
            case run_kind::signal:
                emit_signals(pending);
                break;
            case run_kind::number: {
                numeric value;
                // A number run takes every dot, so 1.2.3 arrives here whole and parse_number
                // decides whether it is a number.
                try {
                    value = parse_number(conv.wide2local(pending));
                } catch (const lang_error&) {
                    // A compile error, so the line reader positions it.
                    throw compile_error("Wrong literal format.");
                }
                out.push_back(new_value(qx_impl::any::make<numeric>(value)));
                break;
            }
            case run_kind::identifier: {
                std::string name = conv.wide2local(pending);
                // Looked up only once the run is complete, so a reserved word inside a longer name
                // stays part of that name. The map holds factories, hence the second call.
                if (reserved_map.contains(name))
                    out.push_back(reserved_map.match(name)());
                else
                    out.push_back(new token_id(std::move(name)));
                break;
            }
            case run_kind::suffix:
                suffixed->suffix = conv.wide2local(pending);
                suffixed = nullptr;
                break;
            case run_kind::none:
                break;
        }
        pending.clear();
        run = run_kind::none;
    };

    // A number run stops at a letter: 12ab gives the number 12, and a new run begins at a.
    auto run_accepts = [&](char32_t c) {
        switch (run) {
            case run_kind::signal: return signals.contains(c);
            case run_kind::number: return is_wide_digit(c) || c == U'.';
            case run_kind::identifier:
            case run_kind::suffix: return conv.is_identifier(c);
            case run_kind::none: break;
        }
        return false;
    };

    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = wide[i];

        // Tested before anything else, so blanks, signals and # inside quotes are plain text.
        if (in_char || in_string) {
            if (escape) {
                pending.push_back(escape_map.match(c));
                escape = false;
            } else if (c == U'\\') {
                escape = true;
            } else if (in_char && c == U'\'') {
                in_char = false;
                if (pending.empty()) throw compile_error("Do not allow empty character.");
                // Escapes are already resolved, so a backslash and its letter count as one
                // character.
                if (pending.size() > 1) throw compile_error("Char must be a single character.");
                if (pending[0] > 0x7F)
                    throw compile_error("Do not support unicode character. Please using string instead.");
                out.push_back(new_value(qx_impl::any::make<char>(static_cast<char>(pending[0]))));
                pending.clear();
            } else if (in_string && c == U'"') {
                in_string = false;
                // A suffix must touch the closing quote: "10"ms makes one literal token, while
                // "10" ms makes a string value and then an identifier.
                if (i + 1 < n && conv.is_identifier(wide[i + 1])) {
                    suffixed = new token_literal(conv.wide2local(pending), std::string());
                    out.push_back(suffixed);
                    run = run_kind::suffix;
                } else {
                    out.push_back(new_value(qx_impl::any::make<std::string>(conv.wide2local(pending))));
                }
                pending.clear();
            } else {
                pending.push_back(c);
            }
            continue;
        }

        if (run != run_kind::none) {
            // A # ends the run whatever its kind, because the rest of the line is a comment.
            if (c != U'#' && run_accepts(c)) {
                pending.push_back(c);
                continue;
            }
            // No continue here: c belongs to no run yet and is classified below.
            emit_run();
        }

        if (c == U'#') break;
        if (c == U'"') {
            if (i + 1 == n) throw compile_error("Lack of the \".");
            in_string = true;
        } else if (c == U'\'') {
            if (i + 1 == n || (i + 2 == n && wide[i + 1] == U'\\')) throw compile_error("Lack of the '.");
            in_char = true;
        } else if (is_wide_blank(c)) {
            continue;
        } else {
            // The order matters: identifiers accept digits too, so digits must be tested first for
            // a number to start.
            if (signals.contains(c))
                run = run_kind::signal;
            else if (is_wide_digit(c))
                run = run_kind::number;
            else if (conv.is_identifier(c))
                run = run_kind::identifier;
            else
                throw compile_error("Uknown character: " + conv.wide2local(std::u32string(1, c)));
            pending.push_back(c);
        }
    }

    if (in_char) throw compile_error("Lack of the '.");
    if (in_string) throw compile_error("Lack of the \".");
    // A run that reaches the end of the line, or the comment, has met no character to close it.
    emit_run();
}

}  // namespace qx
