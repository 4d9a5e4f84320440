/*
 * Makes one namespace object for JSON values on first use and returns that same object afterwards.
 */
#include "json/value_type.h"

#include "type_ext/module/module.h"

namespace cni_root_namespace::json::value {

const std::shared_ptr<qx::name_space>& members() {
    static const std::shared_ptr<qx::name_space> ns = make_shared_name_space().owner;
    return ns;
}

}  // namespace cni_root_namespace::json::value
