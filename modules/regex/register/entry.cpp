// The regex module's exports. Unlike the other modules it keeps no root
// namespace: each import receives values made for it (init, functions.cpp).
// Defining all three here keeps the core's common entry out of the link.
#include <cstdint>

#include "register/regex_types.h"
#include "type_ext/module/module.h"
#include "type_ext/registry.h"

extern "C" std::int32_t __QX_ABI_COMPATIBLE__() { return 251002; }

extern "C" void __QX_EXTENSION_MAIN__(qx::name_space* target, qx::process_context* host) {
    attach_to_host(host);
    qx_extension_main(target);
}

void qx_extension_main(qx::name_space* target) { regex_qx_ext::init(target); }
