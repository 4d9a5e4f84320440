// The three exports of every module. qx_add_module makes the linker take this
// file from the core's archive; a library that compiles it itself may set the
// ABI number (QX_MODULE_ABI_VERSION), to test a host's refusal.
#include <cstdint>

#include "type_ext/module/module.h"
#include "type_ext/registry.h"

#ifndef QX_MODULE_ABI_VERSION
#define QX_MODULE_ABI_VERSION 251002
#endif

extern "C" std::int32_t __QX_ABI_COMPATIBLE__() { return QX_MODULE_ABI_VERSION; }

extern "C" void __QX_EXTENSION_MAIN__(qx::name_space* target, qx::process_context* host) {
    attach_to_host(host);
    qx_extension_main(target);
}

void qx_extension_main(qx::name_space* target) {
    // The same records as the root's: every import shares the module's values.
    const qx::domain_type& root = *module_root_namespace()->scope;
    for (const auto& [name, slot] : root.entries()) target->scope->domain_add_var_local(name, root.slot(slot));
}
