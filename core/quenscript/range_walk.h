// Walking a range, as foreach and the range's text do: from start upward by
// step while below stop. A range whose step would never carry it to its stop
// (zero, negative, NaN, or a float step too small to move the element) is
// refused before its first element with "Range step never reaches its stop.";
// an integer element that would wrap past the largest integer has passed stop.
#pragma once
#include "quenscript/numeric.h"
#include "quenscript/value_types.h"

namespace qx_impl {

class range_walk {
public:
    explicit range_walk(const qx::range_type& r);

    // The next element, or false once the walk has reached stop.
    bool next(qx::numeric& out);

    // How many elements are left, rounded up; beyond 2^64 counts as 2^64.
    long double remaining() const noexcept;

private:
    qx::numeric cur, stop, step;
};

}  // namespace qx_impl
