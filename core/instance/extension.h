// A native module: a namespace that a shared library fills. The library stays
// loaded for the life of the process, since values made by it point into its code.
#pragma once
#include <cstdint>
#include <string>

#include "common/dll.h"
#include "common/object_registry.h"
#include "quenscript/hash_map.h"
#include "runtime/name_space.h"

namespace qx {

class extension : public name_space {
public:
    // Loads the module at path, checks its ABI number and lets it fill this
    // namespace; raises on every failure.
    explicit extension(const std::string& path);
    ~extension() override;

    // The number this host reports, and the test a module's number must pass.
    static constexpr std::int32_t abi_version = 251002;
    static bool abi_compatible(std::int32_t module_abi) noexcept;

    // Every library handle the host has opened; never closed.
    static flat_hash_set<qv::dll*> gc;
};

}  // namespace qx
