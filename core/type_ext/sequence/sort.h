// The array sort: the standard library's introspective sort step for step (the
// same comparisons in the same order, so the same result for a strict weak
// ordering), with a bound on every scan that the standard one leaves to the
// comparator. A comparator that is not a strict weak ordering (one that answers
// true for equal elements, or at random) then leaves some order, never a read
// outside the range.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

namespace qx_impl::sequence_sort {

inline constexpr std::ptrdiff_t threshold = 16;

// Moves the median of a, b and c to result.
template <class It, class Less>
void median_to_first(It result, It a, It b, It c, Less& less) {
    if (less(*a, *b)) {
        if (less(*b, *c))
            std::iter_swap(result, b);
        else if (less(*a, *c))
            std::iter_swap(result, c);
        else
            std::iter_swap(result, a);
    } else if (less(*a, *c)) {
        std::iter_swap(result, a);
    } else if (less(*b, *c)) {
        std::iter_swap(result, c);
    } else {
        std::iter_swap(result, b);
    }
}

// Partitions [first + 1, last) around *first; the scans stop at the range's
// ends whatever the comparator answers.
template <class It, class Less>
It partition_pivot(It first, It last, Less& less) {
    It mid = first + (last - first) / 2;
    median_to_first(first, first + 1, mid, last - 1, less);
    const It pivot = first;
    It lo = first + 1;
    It hi = last;
    while (true) {
        while (lo != last && less(*lo, *pivot)) ++lo;
        --hi;
        while (less(*pivot, *hi) && hi != pivot) --hi;
        if (!(lo < hi)) return lo;
        std::iter_swap(lo, hi);
        ++lo;
    }
}

// Inserts *i into the sorted [first, i), never moving below first.
template <class It, class Less>
void linear_insert(It first, It i, Less& less) {
    auto value = std::move(*i);
    It hole = i;
    while (hole != first && less(value, *(hole - 1))) {
        *hole = std::move(*(hole - 1));
        --hole;
    }
    *hole = std::move(value);
}

template <class It, class Less>
void insertion_sort(It first, It last, Less& less) {
    if (first == last) return;
    for (It i = first + 1; i != last; ++i) {
        if (less(*i, *first)) {
            auto value = std::move(*i);
            std::move_backward(first, i, i + 1);
            *first = std::move(value);
        } else {
            linear_insert(first, i, less);
        }
    }
}

template <class It, class Less>
void heap_sort(It first, It last, Less& less) {
    auto cmp = [&less](const auto& a, const auto& b) { return less(a, b); };
    std::make_heap(first, last, cmp);
    std::sort_heap(first, last, cmp);
}

template <class It, class Less>
void introsort_loop(It first, It last, std::ptrdiff_t depth_limit, Less& less) {
    while (last - first > threshold) {
        if (depth_limit == 0) {
            heap_sort(first, last, less);
            return;
        }
        --depth_limit;
        It cut = partition_pivot(first, last, less);
        introsort_loop(cut, last, depth_limit, less);
        last = cut;
    }
}

// Sorts [first, last) by less (called as less(x, y): true when x comes first).
template <class It, class Less>
void sort(It first, It last, Less& less) {
    if (first == last) return;
    const auto n = static_cast<std::size_t>(last - first);
    introsort_loop(first, last, static_cast<std::ptrdiff_t>(std::bit_width(n) - 1) * 2, less);
    if (last - first > threshold) {
        insertion_sort(first, first + threshold, less);
        for (It i = first + threshold; i != last; ++i) linear_insert(first, i, less);
    } else {
        insertion_sort(first, last, less);
    }
}

}  // namespace qx_impl::sequence_sort
