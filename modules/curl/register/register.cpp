// The module's names, built when the library loads:
//   make_session_is, make_session_os, make_session_ios, ssl_level, session.
#include "register/members.h"
#include "register/values.h"
#include "type_ext/module/module.h"

namespace curl_module {

// Loading the library runs one static initializer that fills the module's root namespace with the
// factories, the TLS levels and the session members. The session namespace is a function-local
// static, so whoever asks first builds it, be it that initializer or the value rules of sessions,
// and later callers get the same one.
const std::shared_ptr<qx::name_space>& session_members() {
    static const std::shared_ptr<qx::name_space> members = make_shared_name_space().owner;
    return members;
}

namespace {

[[maybe_unused]] const bool registered = [] {
    qx::name_space* root = module_root_namespace().get();
    add_factories(root);

    auto [levels, levels_ns] = make_shared_name_space();
    add_named_value(root, "ssl_level", qx::make_namespace(levels));
    add_named_value(levels_ns, "none", qx_impl::any::make<curl::ssl_level>(curl::ssl_level::none));
    add_named_value(levels_ns, "try_use", qx_impl::any::make<curl::ssl_level>(curl::ssl_level::try_use));
    add_named_value(levels_ns, "control", qx_impl::any::make<curl::ssl_level>(curl::ssl_level::control));
    add_named_value(levels_ns, "all", qx_impl::any::make<curl::ssl_level>(curl::ssl_level::all));

    // Session values name this same namespace in their ext(), so a separate one here would leave
    // theirs without the members added next.
    add_named_value(root, "session", qx::make_namespace(session_members()));
    add_session_members(session_members().get());
    return true;
}();

}  // namespace
}  // namespace curl_module
