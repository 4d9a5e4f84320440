// The functions of the runtime namespace, each defined in the file of its role;
// runtime.cpp registers them.
#pragma once
#include <string>

#include "quenscript/errors.h"

namespace qx_impl::runtime_qx_ext {

// A new script exception carrying the text, for throw.
qx::lang_error exception(const std::string& text);

}  // namespace qx_impl::runtime_qx_ext
