// Sessions made over the script's stream values.
#include <istream>
#include <memory>
#include <ostream>

#include "register/members.h"
#include "register/values.h"
#include "type_ext/module/module.h"

namespace curl_module {
namespace {

using qx_impl::any;
using istream_ptr = std::shared_ptr<std::istream>;
using ostream_ptr = std::shared_ptr<std::ostream>;

any new_session(istream_ptr input, ostream_ptr output) {
    return any::make<std::shared_ptr<curl::session>>(std::make_shared<curl::session>(std::move(input), std::move(output)));
}

// The streams are taken for change: a constant stream is refused.
any make_session_is(istream_ptr& input) { return new_session(input, nullptr); }
any make_session_os(ostream_ptr& output) { return new_session(nullptr, output); }
any make_session_ios(istream_ptr& input, ostream_ptr& output) { return new_session(input, output); }

}  // namespace

// Left to run beside the interpreting thread: a factory only makes a new session
// that shares the streams' ownership; it neither reads nor writes them, and
// libcurl's global set-up is thread safe.
void add_factories(qx::name_space* root) {
    add_named_value(root, "make_session_is", qx::make_cni(make_session_is, false));
    add_named_value(root, "make_session_os", qx::make_cni(make_session_os, false));
    add_named_value(root, "make_session_ios", qx::make_cni(make_session_ios, false));
}

}  // namespace curl_module
