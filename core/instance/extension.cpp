#include "instance/extension.h"

#include <memory>

#include "quenscript/errors.h"
#include "quenscript/process.h"

namespace qx {

flat_hash_set<qv::dll*> extension::gc;

namespace {
// Built after gc, so destroyed before it: the handle objects still registered at
// exit are freed while the set can still name them.
struct handles_at_exit {
    ~handles_at_exit() { extension::release_handles(); }
} handles_at_exit_object;
}  // namespace

extension::extension(const std::string& path) {
    auto library = std::make_unique<qv::dll>();
    library->open(path);
    gc.insert(library.get());
    qv::dll* const handle = library.release();

    const auto abi = reinterpret_cast<abi_function>(handle->symbol(abi_export));
    const std::int32_t target = abi ? abi() : 0;
    if (!abi_compatible(target))
        throw runtime_error("Incompatible Quenvar Script Extension.(Target: " + std::to_string(target) +
                            ", Current: " + std::to_string(abi_version) + ")");

    const auto entry = reinterpret_cast<main_function>(handle->symbol(main_export));
    if (!entry) throw runtime_error("Broken Quenvar Script Extension.");
    entry(this, current_process);
}

extension::~extension() = default;

bool extension::abi_compatible(std::int32_t module_abi) noexcept {
    // Integers only: the leading four digits of a positive number, no rounding.
    if (module_abi <= 0) return false;
    std::int32_t leading = module_abi;
    while (leading >= 10000) leading /= 10;
    return leading == 2510;
}

void extension::release_handles() noexcept {
    // The libraries stay mapped: values they made still run their code.
    for (qv::dll* handle : gc) delete handle;
    gc.clear();
}

}  // namespace qx
