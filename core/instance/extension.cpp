#include "instance/extension.h"

#include "quenscript/errors.h"

namespace qx {

flat_hash_set<qv::dll*> extension::gc;

extension::extension(const std::string&) { throw runtime_error("Broken Quenvar Script Extension."); }

extension::~extension() = default;

bool extension::abi_compatible(std::int32_t) noexcept { return false; }

}  // namespace qx
