/*
 * Returns the error as a value; nothing is thrown here.
 */
#include "type_ext/runtime/runtime.h"

namespace qx_impl::runtime_qx_ext {

qx::lang_error exception(const std::string& text) { return qx::lang_error(text); }

}  // namespace qx_impl::runtime_qx_ext
