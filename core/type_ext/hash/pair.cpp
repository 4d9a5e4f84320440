// Members of pairs: properties that yield a part itself, shared.
#include "type_ext/registry.h"

namespace qx_impl::pair_qx_ext {

void init() {
    add(pair_ext, "first", qx::make_member_visitor(&qx::pair_type::first));
    add(pair_ext, "key", qx::make_member_visitor(&qx::pair_type::first));
    add(pair_ext, "second", qx::make_member_visitor(&qx::pair_type::second));
    add(pair_ext, "value", qx::make_member_visitor(&qx::pair_type::second));
}

}  // namespace qx_impl::pair_qx_ext
