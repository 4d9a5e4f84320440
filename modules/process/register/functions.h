// The module's script functions, registered into their namespaces.
#pragma once
#include <string>
#include <vector>

#include "quenscript/value.h"
#include "runtime/name_space.h"

namespace process_module {

// The strings of an array; an element that is not one fails with E0006.
std::vector<std::string> strings_of(const qx::array_type& elements);

void register_builder_members(qx::name_space* members);
void register_process_members(qx::name_space* members);

}  // namespace process_module
