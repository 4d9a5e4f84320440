// A match result that keeps the text it searched alive itself: its entries
// point into a shared copy of the subject, so a result outlives the string value
// that was searched, and changing that value later changes nothing here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>

#include "checked_iterator.h"

namespace regex_engine {

template <class Ch>
struct match_result {
    using iterator = checked_iterator<Ch>;
    using string_type = std::basic_string<Ch>;

    std::shared_ptr<const string_type> text;
    std::match_results<iterator> m;

    // One entry's characters; unmatched entries are empty at the end of the text.
    struct span {
        const Ch* first;
        const Ch* last;
        bool matched;
        string_type str() const { return matched ? string_type(first, last) : string_type(); }
        std::size_t length() const { return matched ? static_cast<std::size_t>(last - first) : 0; }
    };

    bool ready() const noexcept { return m.ready(); }
    bool empty() const noexcept { return m.empty(); }
    std::size_t size() const noexcept { return m.size(); }

    // n compared as an unsigned value: below the size an entry, otherwise (every
    // negative n too) the unmatched entry.
    span entry(std::int64_t n) const {
        const auto& sub = m[static_cast<std::size_t>(static_cast<std::uint64_t>(n))];
        return {sub.first.get(), sub.second.get(), sub.matched};
    }
    std::int64_t length(std::int64_t n) const { return static_cast<std::int64_t>(entry(n).length()); }
    std::int64_t position(std::int64_t n) const { return entry(n).first - text->data(); }
    string_type str(std::int64_t n) const { return entry(n).str(); }
    string_type prefix() const { return side(m.prefix()); }
    string_type suffix() const { return side(m.suffix()); }

    // Texts only: positions, and which string was searched, do not count.
    friend bool operator==(const match_result& a, const match_result& b) {
        if (a.empty() || b.empty()) return a.empty() == b.empty();
        if (a.size() != b.size() || a.prefix() != b.prefix() || a.suffix() != b.suffix()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const span x = a.entry(static_cast<std::int64_t>(i));
            const span y = b.entry(static_cast<std::int64_t>(i));
            if (std::basic_string_view<Ch>(x.first, x.length()) != std::basic_string_view<Ch>(y.first, y.length()))
                return false;
        }
        return true;
    }

private:
    static string_type side(const std::sub_match<iterator>& s) {
        return s.matched ? string_type(s.first.get(), s.second.get()) : string_type();
    }
};

}  // namespace regex_engine
