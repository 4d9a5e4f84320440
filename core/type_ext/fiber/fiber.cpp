// The fiber namespace, which is also the member table of fiber values.
#include "type_ext/registry.h"

namespace qx_impl {

void fiber_qx_ext::init() {}

}  // namespace qx_impl
