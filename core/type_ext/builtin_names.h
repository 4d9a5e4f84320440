// The names every context starts with: types, the context itself, the value
// helpers and the library namespaces.
#pragma once
#include <memory>

namespace qx {

class context_type;

// Adds the built-in names to the global scope of the context's instance, also
// recording them as built-in so that packages do not export them; the compiler
// of the context declares them when the context is its own.
void add_builtin_names(const std::shared_ptr<context_type>& ctx);

}  // namespace qx
