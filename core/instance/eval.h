// Evaluating one expression text in a program's current scopes.
#pragma once
#include <memory>
#include <string>

#include "quenscript/any.h"

namespace qx {

class context_type;

qx_impl::any eval(const std::shared_ptr<context_type>& ctx, const std::string& text);

}  // namespace qx
