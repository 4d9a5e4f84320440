// Integer values in and out, for tests that bind and read numbers.
#pragma once
#include <cstdint>

#include "quenscript/numeric.h"
#include "quenscript/value.h"

namespace qx_test {

inline qx::any num(std::int64_t v) { return qx::any::make<qx::numeric>(v); }
inline std::int64_t int_of(const qx::any& v) { return v.const_val<qx::numeric>().value.i; }

}  // namespace qx_test
