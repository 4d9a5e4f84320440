#include "quenscript/range_walk.h"

#include <cmath>
#include <cstdint>

#include "quenscript/errors.h"

namespace qx_impl {

namespace {

bool all_integers(const qx::numeric& a, const qx::numeric& b, const qx::numeric& c) noexcept {
    return a.is_integer && b.is_integer && c.is_integer;
}

// Integers wrap, any other sum is a float.
qx::numeric range_add(const qx::numeric& a, const qx::numeric& b) noexcept {
    if (a.is_integer && b.is_integer)
        return qx::numeric(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.value.i) +
                                                     static_cast<std::uint64_t>(b.value.i)));
    return qx::numeric(a.as_float() + b.as_float());
}

[[noreturn]] void never_reaches() { throw qx::runtime_error("Range step never reaches its stop."); }

// Whether the walk from start, with start below stop and a positive step, stops
// moving before stop: a float step too small for the elements' precision. The
// elements are largest in magnitude at the ends, so the ends are where it stalls.
bool stalls(const qx::numeric& start, const qx::numeric& stop, const qx::numeric& step) {
    if (all_integers(start, stop, step)) return false;  // a positive step always moves an integer
    if (!range_less(start, range_add(start, step))) return true;
    const long double last = std::nextafter(stop.as_float(), start.as_float());
    return !(last < last + step.as_float());
}

}  // namespace

range_walk::range_walk(const qx::range_type& r) : cur(r.start), stop(r.stop), step(r.step) {
    if (!range_less(cur, stop)) return;  // no element: the step does not matter
    if (!range_less(qx::numeric(std::int64_t{0}), step) || stalls(cur, stop, step)) never_reaches();
}

bool range_walk::next(qx::numeric& out) {
    if (!range_less(cur, stop)) return false;
    out = cur;
    const qx::numeric after = range_add(cur, step);
    if (cur.is_integer && after.is_integer && after.value.i < cur.value.i) {
        cur = stop;  // wrapped: past stop
        return true;
    }
    if (!range_less(cur, after)) never_reaches();
    cur = after;
    return true;
}

long double range_walk::remaining() const noexcept {
    if (!range_less(cur, stop)) return 0;
    if (all_integers(cur, stop, step)) {
        const std::uint64_t span =
            static_cast<std::uint64_t>(stop.value.i) - static_cast<std::uint64_t>(cur.value.i);
        const std::uint64_t by = static_cast<std::uint64_t>(step.value.i);
        return static_cast<long double>(span / by + (span % by != 0));
    }
    const long double n = std::ceil((stop.as_float() - cur.as_float()) / step.as_float());
    return n < 0x1p64L ? n : 0x1p64L;
}

}  // namespace qx_impl
