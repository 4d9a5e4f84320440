// replace: every match of the expression in the text, left to right, replaced by
// the expansion of a format (the standard replace's matching rules: after an
// empty match, a non-empty one at the same place first, else one character on).
#pragma once
#include <regex>
#include <string>
#include <string_view>

#include "automaton.h"
#include "checked_iterator.h"
#include "run_match.h"
#include "step_guard.h"

namespace regex_engine {

// Appends format with its $ escapes expanded for match m, whose prefix runs from
// prefix_first (the end of the previous match): $$ a dollar, $& the match, $`
// the prefix, $' the suffix, $n and $nn an entry (nothing when that entry is
// beyond the size or unmatched); $ before anything else, or at the end, stays a
// dollar.
template <class Ch>
void expand_format(std::basic_string<Ch>& out, std::basic_string_view<Ch> format,
                   const std::match_results<checked_iterator<Ch>>& m, const Ch* prefix_first) {
    auto put = [&out](const std::sub_match<checked_iterator<Ch>>& s) {
        if (s.matched) out.append(s.first.get(), s.second.get());
    };
    auto digit = [](Ch c) { return c >= Ch('0') && c <= Ch('9'); };
    const Ch* p = format.data();
    const Ch* const end = p + format.size();
    while (p != end) {
        const Ch* dollar = std::char_traits<Ch>::find(p, static_cast<std::size_t>(end - p), Ch('$'));
        if (!dollar) break;
        out.append(p, dollar);
        p = dollar + 1;
        if (p == end) {
            out.push_back(Ch('$'));
        } else if (*p == Ch('$')) {
            out.push_back(Ch('$'));
            ++p;
        } else if (*p == Ch('&')) {
            put(m[0]);
            ++p;
        } else if (*p == Ch('`')) {
            out.append(prefix_first, m[0].first.get());
            ++p;
        } else if (*p == Ch('\'')) {
            put(m.suffix());
            ++p;
        } else if (digit(*p)) {
            std::size_t n = static_cast<std::size_t>(*p++ - Ch('0'));
            if (p != end && digit(*p)) n = n * 10 + static_cast<std::size_t>(*p++ - Ch('0'));
            if (n < m.size()) put(m[n]);
        } else {
            out.push_back(Ch('$'));
        }
    }
    out.append(p, end);
}

// The loop of the standard replace, written out so that it can stop between two
// searches and go on, on another thread, from where it stood.
template <class Ch>
class replace_loop {
public:
    replace_loop(const std::basic_regex<Ch>& re, std::basic_string_view<Ch> text, std::basic_string_view<Ch> format)
        : re(re), format(format), start(text.data()), end(text.data() + text.size()), copied_to(start) {
        // Room for the text and some growth up front: doubling a long result costs copies.
        out.reserve(text.size() + text.size() / 8);
    }

    // Runs to the end. A search cut off by an exception changed nothing here,
    // so calling again carries on with that search.
    void operator()() {
        using namespace std::regex_constants;
        using iterator = checked_iterator<Ch>;
        while (!done) {
            if (retry_empty) {
                if (!std::regex_search(iterator(start), iterator(end), m, re, flags | match_not_null | match_continuous)) {
                    retry_empty = false;
                    ++start;
                    flags |= match_prev_avail;
                    continue;
                }
            } else if (!std::regex_search(iterator(start), iterator(end), m, re, flags)) {
                done = true;
                break;
            }
            const Ch* const first = m[0].first.get();
            const Ch* const last = m[0].second.get();
            out.append(copied_to, first);
            expand_format<Ch>(out, format, m, copied_to);
            copied_to = last;
            start = last;
            retry_empty = false;
            if (first != last) {
                flags |= match_prev_avail;
            } else if (last == end) {
                done = true;
            } else {
                retry_empty = true;
            }
        }
        out.append(copied_to, end);
        copied_to = end;
    }

    std::basic_string<Ch> result() && { return std::move(out); }

private:
    const std::basic_regex<Ch>& re;
    const std::basic_string_view<Ch> format;
    // Where the next search begins, and its flags: after the first search the
    // character before the start counts as available.
    const Ch* start;
    const Ch* const end;
    std::regex_constants::match_flag_type flags = std::regex_constants::match_default;
    // The last match was empty: first a non-empty match right there.
    bool retry_empty = false;
    bool done = false;
    // The end of the last match: the text from here on is not in out yet.
    const Ch* copied_to;
    std::basic_string<Ch> out;
    std::match_results<checked_iterator<Ch>> m;
};

template <class Ch>
std::basic_string<Ch> replace(const std::basic_regex<Ch>& re, std::basic_string_view<Ch> text,
                              std::basic_string_view<Ch> format, const stop_check& stop) {
    replace_loop<Ch> loop(re, text, format);
    run_match(automaton_size(re), text.size(), loop, stop);
    return std::move(loop).result();
}

}  // namespace regex_engine
