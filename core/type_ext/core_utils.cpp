/*
 * Turns one to three script numbers into a constant range, with the argument count choosing the
 * form and missing parts filled in as start 0 and step 1.
 */
#include "type_ext/core_utils.h"

#include <string>

#include "quenscript/cni.h"
#include "quenscript/errors.h"
#include "quenscript/value.h"

namespace qx {

qx_impl::any range(args_type& args) {
    const numeric one(1);
    switch (args.size()) {
    case 1:
        // The type check comes first in each case, since the unsafe_cval reads after it rely on
        // numeric arguments. range(5) becomes 0, 5, 1 and range(2, 8) becomes 2, 8, 1.
        qx_impl::check_args<numeric>(args);
        return any::make_constant<range_type>(numeric(0), args[0].unsafe_cval<numeric>(), one);
    case 2:
        qx_impl::check_args<numeric, numeric>(args);
        return any::make_constant<range_type>(args[0].unsafe_cval<numeric>(), args[1].unsafe_cval<numeric>(), one);
    case 3:
        qx_impl::check_args<numeric, numeric, numeric>(args);
        return any::make_constant<range_type>(args[0].unsafe_cval<numeric>(), args[1].unsafe_cval<numeric>(),
                                              args[2].unsafe_cval<numeric>());
    default:
        throw runtime_error("Wrong size of the arguments. Expected 1, 2 or 3, provided " +
                            std::to_string(args.size()));
    }
}

}  // namespace qx
