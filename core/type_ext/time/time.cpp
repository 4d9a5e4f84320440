// Time values: their members.
#include "type_ext/registry.h"

namespace qx_impl {

void time_qx_ext::init() {}

}  // namespace qx_impl
