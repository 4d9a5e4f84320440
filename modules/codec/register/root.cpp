// Builds the module's namespace tree when the module is loaded, in one
// routine, so the order of the names does not hang on the order in which the
// files' initialisers run.
#include <memory>
#include <vector>

#include "register/names.h"

namespace cni_root_namespace {

namespace {
// The tree's namespace objects live as long as the process.
std::vector<std::shared_ptr<qx::name_space>>& nodes() {
    static std::vector<std::shared_ptr<qx::name_space>> all;
    return all;
}

void codec_register_root() {
    qx::name_space* root = module_root_namespace().get();
    register_base32(root);
    register_base64(root);
    register_json(root);
    register_digests(root);
}

[[maybe_unused]] const bool registered = (codec_register_root(), true);
}  // namespace

std::shared_ptr<qx::name_space> add_namespace(qx::name_space* parent, const char* name) {
    std::shared_ptr<qx::name_space> owner = make_shared_name_space().owner;
    add_named_value(parent, name, qx::make_namespace(owner));
    nodes().push_back(owner);
    return owner;
}

}  // namespace cni_root_namespace
