// Which threads may run script code.
#pragma once

namespace qx_impl {

// Set on a worker whose native call overlaps the interpreting thread (await
// inside a fiber). Script values, scopes and caches are used without locks, so a
// script function the native call reaches (a callback, a special member, a
// finalizer) must not run there.
inline thread_local bool script_barred __attribute__((tls_model("initial-exec"))) = false;

}  // namespace qx_impl
