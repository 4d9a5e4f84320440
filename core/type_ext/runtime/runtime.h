// The functions of the runtime namespace, each defined in the file of its role;
// runtime.cpp registers them.
#pragma once
#include <string>

#include "quenscript/errors.h"

namespace qx_impl::runtime_qx_ext {

// A new script exception carrying the text, for throw.
qx::lang_error exception(const std::string& text);

// Registers wait_for, wait_until and await in the runtime namespace.
void init_async();

}  // namespace qx_impl::runtime_qx_ext
