// search and match: one search of the whole text. An expression that can only
// match at the start of the text is tried there alone (automaton.h): the
// engine would otherwise try every later position, where `^` fails at once.
#pragma once
#include <regex>
#include <string_view>

#include "automaton.h"
#include "checked_iterator.h"
#include "match_result.h"
#include "run_match.h"
#include "step_guard.h"

namespace regex_engine {

// The text is copied once, into the result, and only when it matched.
template <class Ch>
match_result<Ch> search(const std::basic_regex<Ch>& re, std::basic_string_view<Ch> text, const stop_check& stop) {
    using iterator = checked_iterator<Ch>;
    std::match_results<iterator> m;
    const iterator first(text.data());
    const iterator last(text.data() + text.size());
    const auto flags = anchored_at_start(re) ? std::regex_constants::match_continuous
                                             : std::regex_constants::match_default;
    // Run again from the start after a move: a search that was cut off left nothing.
    auto job = [&] { std::regex_search(first, last, m, re, flags); };
    run_match(automaton_size(re), text.size(), job, stop);
    return match_result<Ch>::of(text, m);
}

}  // namespace regex_engine
