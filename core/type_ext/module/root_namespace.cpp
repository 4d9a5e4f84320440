#include "type_ext/module/module.h"

const std::shared_ptr<qx::name_space>& module_root_namespace() {
    static const std::shared_ptr<qx::name_space> root = make_shared_name_space().owner;
    return root;
}

shared_name_space make_shared_name_space() {
    auto owner = std::make_shared<qx::name_space>();
    qx::name_space* const ns = owner.get();
    return {std::move(owner), ns};
}

void add_named_value(qx::name_space* ns, const char* name, const qx_impl::any& value) {
    ns->scope->domain_add_var_local(name, value);
}
