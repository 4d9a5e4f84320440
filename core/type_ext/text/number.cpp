// Members of numbers: the integer flag and the conversions between the two
// kinds of number, which change the number in place.
#include "type_ext/registry.h"

namespace qx_impl::number_qx_ext {

namespace {

using qx::numeric;

bool is_integer(const numeric& n) { return n.is_integer; }
bool is_float(const numeric& n) { return !n.is_integer; }

// A float is cut toward zero; NaN becomes 0 and floats beyond the 64-bit
// integers the nearest end, as every integer reading of a number does.
numeric to_integer(numeric& n) {
    if (!n.is_integer) n = numeric(n.as_integer());
    return n;
}

numeric to_float(numeric& n) {
    if (n.is_integer) n = numeric(n.as_float());
    return n;
}

}  // namespace

void init() {
    add(number_ext, "is_integer", qx::make_cni(is_integer, false));
    add(number_ext, "is_float", qx::make_cni(is_float, false));
    add(number_ext, "ntoi", qx::make_cni(to_integer, false));
    add(number_ext, "to_integer", qx::make_cni(to_integer, false));
    add(number_ext, "ntof", qx::make_cni(to_float, false));
    add(number_ext, "to_float", qx::make_cni(to_float, false));
}

}  // namespace qx_impl::number_qx_ext
