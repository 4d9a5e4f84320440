// The parts of the module's namespace tree, added in the tree's order by
// codec_register_root (root.cpp).
#pragma once
#include <memory>

#include "quenscript/cni.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "type_ext/module/module.h"
#include "type_ext/registry.h"

namespace cni_root_namespace {

// A new namespace object added to parent under name; returns it.
std::shared_ptr<qx::name_space> add_namespace(qx::name_space* parent, const char* name);

void register_base32(qx::name_space* root);
void register_base64(qx::name_space* root);
void register_json(qx::name_space* root);
void register_digests(qx::name_space* root);

}  // namespace cni_root_namespace
