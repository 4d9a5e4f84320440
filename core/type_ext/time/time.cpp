// Time values: their members, each read without parentheses.
#include "type_ext/registry.h"
#include "type_ext/time/time.h"

namespace qx_impl {

namespace {

// The field is a template argument, so each instance is a plain function of the one type that
// property takes. Values stay as std::tm holds them: for March 2024, mon reads 2 and year reads
// 124, since months count from 0 and years from 1900.
template <int std::tm::*field>
qx::numeric read(const std::tm& t) {
    return qx::numeric(static_cast<std::int64_t>(t.*field));
}

any property(qx::numeric (*fn)(const std::tm&)) { return qx::make_cni(fn, qx::callable::property); }

}  // namespace

void time_qx_ext::init() {
    add(time_ext, "sec", property(read<&std::tm::tm_sec>));
    add(time_ext, "min", property(read<&std::tm::tm_min>));
    add(time_ext, "hour", property(read<&std::tm::tm_hour>));
    add(time_ext, "wday", property(read<&std::tm::tm_wday>));
    add(time_ext, "mday", property(read<&std::tm::tm_mday>));
    add(time_ext, "yday", property(read<&std::tm::tm_yday>));
    add(time_ext, "mon", property(read<&std::tm::tm_mon>));
    add(time_ext, "year", property(read<&std::tm::tm_year>));
    add(time_ext, "is_dst", qx::make_cni([](const std::tm& t) { return t.tm_isdst != 0; }, qx::callable::property));
    // Worked out again at every read; nothing is stored in the record.
    add(time_ext, "unixtime",
        qx::make_cni([](const std::tm& t) { return qx::numeric(time_qx_ext::unixtime(t)); }, qx::callable::property));
}

}  // namespace qx_impl
