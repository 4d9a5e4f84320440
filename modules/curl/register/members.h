// The script-facing functions of the module, added to its namespaces in the
// order scripts list them.
#pragma once
#include "runtime/name_space.h"

namespace curl_module {

// make_session_is, make_session_os, make_session_ios.
void add_factories(qx::name_space* root);
// The 21 setters and perform.
void add_session_members(qx::name_space* session);

}  // namespace curl_module
