// Names kept once for the life of the process. A scope refers to the kept text of
// each of its names instead of copying it, so binding a parameter copies no string,
// and two references to the same kept text are equal without comparing the text.
// Each copy of the core (a module links its own) keeps its own table: text from
// another copy is equal only by its characters.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// The kept text equal to name (hash: its std::hash<std::string_view>); made on the
// first request, never freed or moved. Safe from any thread.
const std::string* intern_name(std::string_view name, std::size_t hash);

// A kept name with its hash, as a function keeps its parameters.
struct kept_name {
    const std::string* text;
    std::size_t hash;
};

inline const std::string* intern_name(std::string_view name) {
    return intern_name(name, std::hash<std::string_view>{}(name));
}

}  // namespace qx
