// A native module: a namespace that a shared library fills. The library stays
// loaded for the life of the process, since values made by it point into its code.
#pragma once
#include <cstdint>
#include <string>

#include "common/dll.h"
#include "quenscript/hash_map.h"
#include "runtime/name_space.h"

namespace qx {

class process_context;

class extension : public name_space {
public:
    // Loads the module at path, checks its ABI number and lets it fill this
    // namespace; raises on every failure. A module refused after loading stays
    // loaded and registered.
    explicit extension(const std::string& path);
    ~extension() override;

    // The number this host reports, and the test a module's number must pass:
    // positive, with 2510 as its first four decimal digits.
    static constexpr std::int32_t abi_version = 251002;
    static bool abi_compatible(std::int32_t module_abi) noexcept;

    // The exports a module offers, by these names.
    using abi_function = std::int32_t (*)();
    using main_function = void (*)(name_space* target, process_context* host);
    static constexpr const char* abi_export = "__QX_ABI_COMPATIBLE__";
    static constexpr const char* main_export = "__QX_EXTENSION_MAIN__";

    // Every library handle the host has opened. The libraries are never closed;
    // release_handles frees the handle objects alone and empties the set.
    static flat_hash_set<qv::dll*> gc;
    static void release_handles() noexcept;
};

}  // namespace qx
