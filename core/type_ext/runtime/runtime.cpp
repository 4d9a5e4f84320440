// The runtime namespace, registered in the order scripts list it.
#include "type_ext/runtime/runtime.h"

#include "type_ext/registry.h"

namespace qx_impl::runtime_qx_ext {

void init() {
    add(runtime_ext, "exception", qx::make_cni(exception, false));
    // The asynchronous waits (async.cpp) register their own entries.
    init_async();
}

}  // namespace qx_impl::runtime_qx_ext
