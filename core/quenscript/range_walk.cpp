#include "quenscript/range_walk.h"

#include <cmath>
#include <cstdint>

#include "quenscript/errors.h"
#include "quenscript/integer_ops.h"

namespace qx_impl {

using qx::numeric_add;
using qx::numeric_less;

namespace {

bool all_integers(const qx::numeric& a, const qx::numeric& b, const qx::numeric& c) noexcept {
    return a.is_integer && b.is_integer && c.is_integer;
}

[[noreturn]] void never_reaches() { throw qx::runtime_error("Range step never reaches its stop."); }

// Whether the walk from start, with start below stop and a positive step, stops
// moving before stop: a float step too small for the elements' precision. The
// elements are largest in magnitude at the ends, so the ends are where it stalls.
bool stalls(const qx::numeric& start, const qx::numeric& stop, const qx::numeric& step) {
    if (all_integers(start, stop, step)) return false;  // a positive step always moves an integer
    if (!numeric_less(start, numeric_add(start, step))) return true;
    const long double last = std::nextafter(stop.as_float(), start.as_float());
    return !(last < last + step.as_float());
}

}  // namespace

range_walk::range_walk(const qx::range_type& r) : cur(r.start), stop(r.stop), step(r.step) {
    if (!numeric_less(cur, stop)) return;  // no element: the step does not matter
    if (!numeric_less(qx::numeric(std::int64_t{0}), step) || stalls(cur, stop, step)) never_reaches();
}

bool range_walk::next(qx::numeric& out) {
    if (!numeric_less(cur, stop)) return false;
    out = cur;
    const qx::numeric after = numeric_add(cur, step);
    if (cur.is_integer && after.is_integer && after.value.i < cur.value.i) {
        cur = stop;  // wrapped: past stop
        return true;
    }
    if (!numeric_less(cur, after)) never_reaches();
    cur = after;
    return true;
}

long double range_walk::remaining() const noexcept {
    if (!numeric_less(cur, stop)) return 0;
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
