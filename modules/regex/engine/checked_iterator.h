// A pointer into the subject that steps through step_guard on every advance:
// the engine is run over these instead of plain pointers.
#pragma once
#include <cstddef>
#include <iterator>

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
    // The engine also copies positions where it consumes nothing (entering a
    // repeat or a group): copies count toward the interrupt poll, so that
    // nested repeats, which can take exponential time without a single advance,
    // still stop on Ctrl+C.
    checked_iterator(const checked_iterator& other) : at(other.at) { tick(); }
    checked_iterator& operator=(const checked_iterator& other) {
        at = other.at;
        tick();
        return *this;
    }

    reference operator*() const noexcept { return *at; }
    pointer operator->() const noexcept { return at; }

    checked_iterator& operator++() {
        step();
        ++at;
        return *this;
    }
    checked_iterator operator++(int) {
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

    friend bool operator==(checked_iterator a, checked_iterator b) noexcept { return a.at == b.at; }

    const Ch* get() const noexcept { return at; }

private:
    const Ch* at = nullptr;
};

static_assert(sizeof(checked_iterator<char>) == sizeof(const char*));

}  // namespace regex_engine
