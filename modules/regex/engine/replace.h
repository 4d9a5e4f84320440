// replace: every match of the expression in the text, left to right, replaced by
// the expansion of a format (the standard replace's matching rules: after an
// empty match, a non-empty one at the same place first, else one character on).
#pragma once
#include <atomic>
#include <regex>
#include <string>
#include <string_view>

#include "checked_iterator.h"
#include "deep_stack.h"

namespace regex_engine {

// Appends format with its $ escapes expanded for match m: $$ a dollar, $& the
// match, $` the prefix, $' the suffix, $n and $nn an entry (nothing when that
// entry is beyond the size or unmatched); $ before anything else, or at the end,
// stays a dollar.
template <class Ch>
void expand_format(std::basic_string<Ch>& out, std::basic_string_view<Ch> format,
                   const std::match_results<checked_iterator<Ch>>& m) {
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
            put(m.prefix());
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

template <class Ch>
std::basic_string<Ch> replace(const std::basic_regex<Ch>& re, std::basic_string_view<Ch> text,
                              std::basic_string_view<Ch> format, const std::atomic<bool>* interrupt) {
    using iterator = checked_iterator<Ch>;
    std::basic_string<Ch> out;
    // Room for the text and some growth up front: doubling a long result costs copies.
    out.reserve(text.size() + text.size() / 8);
    run_deep(
        [&] {
            const iterator begin(text.data());
            const iterator end(text.data() + text.size());
            const Ch* copied_to = text.data();
            for (std::regex_iterator<iterator> it(begin, end, re), last; it != last; ++it) {
                const auto& m = *it;
                out.append(copied_to, m[0].first.get());
                expand_format<Ch>(out, format, m);
                copied_to = m[0].second.get();
            }
            out.append(copied_to, text.data() + text.size());
        },
        interrupt);
    return out;
}

}  // namespace regex_engine
