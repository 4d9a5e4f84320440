// Seconds since 1970 to broken-down calendar times and back.
#include <cstring>
#include <string>

#include "type_ext/time/time.h"

namespace qx_impl::time_qx_ext {

namespace {

// The zone name a record of utc_time carries; records converted from local time
// carry the local zone's. A local record of a zone that is itself named UTC has
// no offset and no daylight saving, so reading it as UTC gives the same second.
constexpr const char* utc_zone = "UTC";

bool is_utc(const std::tm& record) {
    return record.tm_gmtoff == 0 && record.tm_zone && std::strcmp(record.tm_zone, utc_zone) == 0;
}

std::time_t seconds_of(const qx::args_type& args) {
    if (args.size() > 1)
        throw qx::runtime_error("Wrong size of the arguments. Expected 0 or 1, provided " +
                                std::to_string(args.size()));
    if (args.empty()) return std::time(nullptr);
    return static_cast<std::time_t>(args[0].const_val<qx::numeric>().as_integer());
}

any make_time(const std::tm* converted) {
    // Out of the range of years a record can hold.
    if (!converted) throw qx::lang_error("Time out of range.");
    return any::make<std::tm>(*converted);
}

}  // namespace

any local_time(qx::args_type& args) {
    const std::time_t t = seconds_of(args);
    std::tm record{};
    return make_time(::localtime_r(&t, &record));
}

any utc_time(qx::args_type& args) {
    const std::time_t t = seconds_of(args);
    std::tm record{};
    if (!::gmtime_r(&t, &record)) return make_time(nullptr);
    record.tm_zone = utc_zone;
    return make_time(&record);
}

std::int64_t unixtime(const std::tm& record) {
    // The conversions normalise the record they are given: a copy.
    std::tm copy = record;
    return is_utc(record) ? ::timegm(&copy) : std::mktime(&copy);
}

}  // namespace qx_impl::time_qx_ext
