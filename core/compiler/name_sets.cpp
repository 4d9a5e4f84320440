/*
 * Keeps the stack of declared names that follows the open blocks. Declarations go into the last
 * set, lookups walk from the last set outwards, and the nearest set holding a name decides the
 * answer.
 */
#include "compiler/name_sets.h"

#include <string>

#include "quenscript/errors.h"

namespace qx {

namespace {
constexpr std::size_t reserved_levels = 64;
}

name_sets::name_sets() {
    sets.reserve(reserved_levels);
    sets.emplace_back();
}

void name_sets::declare(std::string_view name) {
    if (sets.empty()) sets.emplace_back();
    if (!sets.back().emplace(name).second)
        throw runtime_error("Redefinition of variable \"" + std::string(name) + "\".");
}

bool name_sets::exist_record_in_struct(std::string_view name) const {
    for (auto it = sets.rbegin(); it != sets.rend(); ++it)
        if (it->contains(name)) return it->contains(struct_marker);
    return false;
}

std::optional<std::size_t> name_sets::depth_of(std::string_view name) const {
    const std::size_t n = sets.size();
    // Depth 0 is the innermost set: with three sets and the name only in the outermost, d reaches
    // 2.
    for (std::size_t d = 0; d < n; ++d)
        if (sets[n - 1 - d].contains(name)) return d;
    return std::nullopt;
}

void name_sets::reset() noexcept {
    while (sets.size() > 1) sets.pop_back();
    clear_innermost();
}

}  // namespace qx
