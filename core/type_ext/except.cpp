// Members of exception values: what a caught or made exception says.
#include "type_ext/registry.h"

namespace qx_impl::except_qx_ext {

namespace {

// A new string: changing it leaves the exception's message alone.
std::string what(const qx::lang_error& e) { return e.message; }

}  // namespace

void init() { add(except_ext, "what", qx::make_cni(what, qx::callable::property)); }

}  // namespace qx_impl::except_qx_ext
