// The two operations of a member visitor (a getter and a setter pair). No value
// holder answers member lookups with this table, so only native code reaches it.
#include "type_ext/registry.h"

namespace qx_impl::member_visitor_qx_ext {

void init() {
    add(member_visitor_ext, "get", qx::make_cni(&member_visitor::get, true));
    add(member_visitor_ext, "set", qx::make_cni(&member_visitor::set, true));
}

}  // namespace qx_impl::member_visitor_qx_ext
