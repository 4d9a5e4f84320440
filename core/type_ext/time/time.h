// Time values: broken-down calendar times (std::tm) made by runtime.local_time
// and runtime.utc_time; time.cpp registers their members.
#pragma once
#include <cstdint>
#include <ctime>

#include "quenscript/value.h"

namespace qx_impl::time_qx_ext {

// Raw callables: no argument for now, or one number of seconds since
// 1970-01-01 UTC. A time the platform cannot represent raises a script exception.
any local_time(qx::args_type& args);
any utc_time(qx::args_type& args);

// The record converted back to seconds since 1970-01-01 UTC, -1 when it cannot
// be represented: as UTC for a record of utc_time, as local time otherwise.
// The record itself is left as it is.
std::int64_t unixtime(const std::tm& record);

}  // namespace qx_impl::time_qx_ext
