// search and match: one unanchored search of the whole text, default flags.
#pragma once
#include <atomic>
#include <memory>
#include <regex>
#include <string>

#include "checked_iterator.h"
#include "deep_stack.h"
#include "match_result.h"

namespace regex_engine {

// The text is copied once, into the result that keeps it.
template <class Ch>
match_result<Ch> search(const std::basic_regex<Ch>& re, std::basic_string_view<Ch> text,
                        const std::atomic<bool>* interrupt) {
    match_result<Ch> r;
    r.text = std::make_shared<const std::basic_string<Ch>>(text);
    const Ch* begin = r.text->data();
    const Ch* end = begin + r.text->size();
    run_deep([&] { std::regex_search(checked_iterator<Ch>(begin), checked_iterator<Ch>(end), r.m, re); },
             interrupt);
    return r;
}

}  // namespace regex_engine
