// The names declared while a script compiles: one set per open block, the
// outermost first. Folding and member deduction consult them; nothing at run
// time does.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "quenscript/hash_map.h"

namespace qx {

// Bound by the namespace generator in a namespace body's scope.
inline constexpr std::string_view namespace_marker = "__PRAGMA_QX_NAMESPACE_DEFINITION__";
// Declared by the struct generator in a struct body's name set.
inline constexpr std::string_view struct_marker = "__PRAGMA_QX_STRUCT_DEFINITION__";

class name_sets {
public:
    name_sets();

    // "Redefinition of variable ..." when the innermost set declares it already.
    void declare(std::string_view name);
    // Whether the innermost set declares the name (member deduction skips it).
    bool declared_in_innermost(std::string_view name) const {
        return !sets.empty() && sets.back().contains(name);
    }
    // Whether the nearest set declaring the name belongs to a struct body.
    bool exist_record_in_struct(std::string_view name) const;
    // Sets between the innermost and the nearest one declaring the name.
    std::optional<std::size_t> depth_of(std::string_view name) const;

    void push() { sets.emplace_back(); }
    // The outermost set stays.
    void pop() noexcept {
        if (sets.size() > 1) sets.pop_back();
    }
    void clear_innermost() noexcept {
        if (!sets.empty()) sets.back().clear();
    }
    std::size_t count() const noexcept { return sets.size(); }
    void swap(name_sets& other) noexcept { sets.swap(other.sets); }
    // Back to one empty set.
    void reset() noexcept;

private:
    std::vector<name_set> sets;
};

}  // namespace qx
