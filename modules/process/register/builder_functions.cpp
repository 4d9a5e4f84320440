// The builder's members: setters that change the builder in place and return
// the same value, so they chain, and start.
#include <string>
#include <vector>

#include "quenscript/cni.h"
#include "register/functions.h"
#include "register/types.h"
#include "type_ext/module/module.h"

namespace process_module {

using qx_impl::any;

// Every element must be a string (E0006 otherwise); nothing changes before all are.
std::vector<std::string> strings_of(const qx::array_type& elements) {
    std::vector<std::string> out;
    out.reserve(elements.size());
    for (const any& e : elements) out.push_back(e.const_val<std::string>());
    return out;
}

namespace {

any cmd(any builder, const std::string& program) {
    builder.val<rpp::process_builder>().cmd(program);
    return builder;
}

any arg(any builder, const qx::array_type& arguments) {
    std::vector<std::string> words = strings_of(arguments);
    builder.val<rpp::process_builder>().arg(words);
    return builder;
}

any dir(any builder, const std::string& directory) {
    builder.val<rpp::process_builder>().dir(directory);
    return builder;
}

any env(any builder, const std::string& name, const std::string& value) {
    builder.val<rpp::process_builder>().env(name, value);
    return builder;
}

any merge_output(any builder, bool flag) {
    builder.val<rpp::process_builder>().merge_output(flag);
    return builder;
}

any start(rpp::process_builder& builder) { return any::make<process_ptr>(rpp::process::start(builder)); }

}  // namespace

// None is marked: a wait gives each its own copy of the builder (a builder
// value's copy is a deep one), and start only reads it and makes a new child
// with new pipes; nothing here reaches a stream, the console or script code.
void register_builder_members(qx::name_space* members) {
    add_named_value(members, "cmd", qx::make_cni(cmd, false));
    add_named_value(members, "arg", qx::make_cni(arg, false));
    add_named_value(members, "dir", qx::make_cni(dir, false));
    add_named_value(members, "env", qx::make_cni(env, false));
    add_named_value(members, "merge_output", qx::make_cni(merge_output, false));
    add_named_value(members, "start", qx::make_cni(start, false));
}

}  // namespace process_module
