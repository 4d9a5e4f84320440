// search and match: one unanchored search of the whole text, default flags.
#pragma once
#include <regex>
#include <string_view>

#include "automaton_size.h"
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
    // Run again from the start after a move: a search that was cut off left nothing.
    auto job = [&] { std::regex_search(first, last, m, re); };
    run_match(automaton_size(re), text.size(), job, stop);
    return match_result<Ch>::of(text, m);
}

}  // namespace regex_engine
