// The asynchronous waits of the runtime namespace.
#include "type_ext/runtime/runtime.h"

namespace qx_impl::runtime_qx_ext {

void init_async() {}

}  // namespace qx_impl::runtime_qx_ext
