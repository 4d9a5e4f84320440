#include "type_ext/core_utils.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "quenscript/cni.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"

namespace qx {

qx_impl::any range(args_type& args) {
    const numeric one(1);
    switch (args.size()) {
    case 1:
        qx_impl::check_args<numeric>(args);
        return any::make_constant<range_type>(numeric(0), args[0].unsafe_val<numeric>(), one);
    case 2:
        qx_impl::check_args<numeric, numeric>(args);
        return any::make_constant<range_type>(args[0].unsafe_val<numeric>(), args[1].unsafe_val<numeric>(), one);
    case 3:
        qx_impl::check_args<numeric, numeric, numeric>(args);
        return any::make_constant<range_type>(args[0].unsafe_val<numeric>(), args[1].unsafe_val<numeric>(),
                                              args[2].unsafe_val<numeric>());
    default:
        throw runtime_error("Wrong size of the arguments. Expected 1, 2 or 3, provided " +
                            std::to_string(args.size()));
    }
}

numeric parse_number(std::string_view text) {
    // The standard conversions, without their exceptions: blanks are skipped, the
    // rest after the number is ignored, and no digits or a value out of range fail.
    const std::string buf(text);
    const char* begin = buf.c_str();
    char* end = nullptr;
    errno = 0;
    if (buf.find('.') != std::string::npos) {
        const long double v = std::strtold(begin, &end);
        if (end == begin || errno == ERANGE) throw lang_error("Wrong literal format.");
        return numeric(v);
    }
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) throw lang_error("Wrong literal format.");
    return numeric(static_cast<std::int64_t>(v));
}

qx_impl::any make_namespace(const std::shared_ptr<name_space>& ns) {
    return any::make_protect<std::shared_ptr<name_space>>(ns);
}

}  // namespace qx
