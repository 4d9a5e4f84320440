// A match result that keeps the text it searched itself: after a match its
// entries point into its own copy of the subject, shared by its copies, so a
// result outlives the string value that was searched, and changing that value
// later changes nothing here. A failed search needs no text but its length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "checked_iterator.h"

namespace regex_engine {

template <class Ch>
struct match_result {
    using string_type = std::basic_string<Ch>;
    using view_type = std::basic_string_view<Ch>;

    // One entry's characters; unmatched entries are empty at the end of the text.
    struct span {
        const Ch* first;
        const Ch* last;
        bool matched;
        string_type str() const { return matched ? string_type(first, last) : string_type(); }
        std::size_t length() const { return matched ? static_cast<std::size_t>(last - first) : 0; }
    };

    // The searched text after a match; an empty one after a failed search.
    std::shared_ptr<const string_type> text = no_text();

    // What a search of text left in m: the text is copied only when m holds a match.
    static match_result of(view_type searched, const std::match_results<checked_iterator<Ch>>& m) {
        match_result r;
        r.is_ready = true;
        r.searched_length = searched.size();
        if (m.empty()) return r;
        r.text = std::make_shared<const string_type>(searched);
        const Ch* const from = searched.data();
        const Ch* const to = r.text->data();
        r.entries.reserve(m.size());
        for (std::size_t i = 0; i < m.size(); ++i) {
            const auto& sub = m[i];
            if (sub.matched)
                r.entries.push_back({to + (sub.first.get() - from), to + (sub.second.get() - from), true});
            else
                r.entries.push_back(r.unmatched());
        }
        return r;
    }

    bool ready() const noexcept { return is_ready; }
    bool empty() const noexcept { return entries.empty(); }
    std::size_t size() const noexcept { return entries.size(); }

    // n compared as an unsigned value: below the size an entry, otherwise (every
    // negative n too) the unmatched entry.
    span entry(std::int64_t n) const noexcept {
        const auto i = static_cast<std::uint64_t>(n);
        return i < entries.size() ? entries[i] : unmatched();
    }
    std::int64_t length(std::int64_t n) const noexcept { return static_cast<std::int64_t>(entry(n).length()); }
    // An unmatched entry lies at the end of the searched text.
    std::int64_t position(std::int64_t n) const noexcept {
        const span e = entry(n);
        return static_cast<std::int64_t>(e.matched ? static_cast<std::size_t>(e.first - text->data()) : searched_length);
    }
    string_type str(std::int64_t n) const { return entry(n).str(); }
    string_type prefix() const { return empty() ? string_type() : string_type(text->data(), entries[0].first); }
    string_type suffix() const {
        return empty() ? string_type() : string_type(entries[0].last, text->data() + text->size());
    }

    // Texts only: positions, and which string was searched, do not count.
    friend bool operator==(const match_result& a, const match_result& b) {
        if (a.empty() || b.empty()) return a.empty() == b.empty();
        if (a.size() != b.size() || a.prefix() != b.prefix() || a.suffix() != b.suffix()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const span x = a.entries[i];
            const span y = b.entries[i];
            if (view_type(x.first, x.length()) != view_type(y.first, y.length())) return false;
        }
        return true;
    }

private:
    static const std::shared_ptr<const string_type>& no_text() {
        static const std::shared_ptr<const string_type> none = std::make_shared<const string_type>();
        return none;
    }
    span unmatched() const noexcept {
        const Ch* end = text->data() + text->size();
        return {end, end, false};
    }

    std::vector<span> entries;
    std::size_t searched_length = 0;
    bool is_ready = false;
};

}  // namespace regex_engine
