// What import process publishes: exec, the builder type and process_type.
#include <string>

#include "quenscript/cni.h"
#include "register/functions.h"
#include "register/types.h"
#include "rpp/stop.h"
#include "type_ext/module/module.h"
#include "type_ext/registry.h"

namespace process_module {

using qx_impl::any;

const std::shared_ptr<qx::name_space>& builder_type() {
    static const std::shared_ptr<qx::name_space> members = make_shared_name_space().owner;
    return members;
}

const std::shared_ptr<qx::name_space>& process_type() {
    static const std::shared_ptr<qx::name_space> members = make_shared_name_space().owner;
    return members;
}

namespace {

any exec(const std::string& command, const qx::array_type& arguments) {
    const std::vector<std::string> words = strings_of(arguments);
    return any::make<process_ptr>(rpp::process::exec(command, words));
}

any new_process_builder() { return any::make<rpp::process_builder>(); }

[[maybe_unused]] const bool registered = [] {
    // Waiting for a child, and reading or writing its pipes, end on Ctrl+C.
    rpp_impl::set_stop_check(call_stopped);
    qx::name_space* root = module_root_namespace().get();
    // Not marked: strings in, a new child on new pipes out.
    add_named_value(root, "exec", qx::make_cni(exec, false));
    add_named_value(root, "builder",
                    qx_impl::constant(qx::type_t{new_process_builder, builder_type(),
                                                 qx::type_id(typeid(rpp::process_builder), 0)}));
    register_builder_members(builder_type().get());
    add_named_value(root, "process_type", qx::make_namespace(process_type()));
    register_process_members(process_type().get());
    return true;
}();

}  // namespace
}  // namespace process_module
