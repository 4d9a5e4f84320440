// A pointer into the subject that the engine is run over instead of a plain
// one: comparisons check the stack, and so learn that a poll is due
// (step_guard.h). The engine compares a position with the end of the text
// before every advance, at the same depth, so an advance needs no check of its
// own. Copies are plain, so the engine's vectors of positions copy as memory.
#pragma once
#include <cstddef>
#include <iterator>
#include <type_traits>

#include "step_guard.h"

namespace regex_engine {

template <class Ch>
class checked_iterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Ch;
    using difference_type = std::ptrdiff_t;
    using pointer = const Ch*;
    using reference = const Ch&;

    checked_iterator() = default;
    explicit checked_iterator(const Ch* p) noexcept : at(p) {}

    reference operator*() const noexcept { return *at; }
    pointer operator->() const noexcept { return at; }

    checked_iterator& operator++() noexcept {
        ++at;
        return *this;
    }
    checked_iterator operator++(int) noexcept {
        checked_iterator before = *this;
        ++*this;
        return before;
    }
    checked_iterator& operator--() noexcept {
        --at;
        return *this;
    }
    checked_iterator operator--(int) noexcept {
        checked_iterator before = *this;
        --at;
        return before;
    }

    [[gnu::always_inline]] friend bool operator==(checked_iterator a, checked_iterator b) {
        check_step();
        return a.at == b.at;
    }

    const Ch* get() const noexcept { return at; }

private:
    const Ch* at = nullptr;
};

static_assert(sizeof(checked_iterator<char>) == sizeof(const char*));
static_assert(std::is_trivially_copyable_v<checked_iterator<char>>);

}  // namespace regex_engine
