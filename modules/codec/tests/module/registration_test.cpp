// The module as the host loads it: the whole namespace tree with its 88 names,
// the kind of every callable, and the names shared between two paths.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "instance/extension.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"

namespace {

using ns_ptr = std::shared_ptr<qx::name_space>;

const ns_ptr& codec_module() {
    static const ns_ptr module = std::make_shared<qx::extension>(std::string(QX_TEST_MODULE_DIR) + "/codec.qxe");
    return module;
}

// Every path of the tree below ns, with the kind of each callable ("namespace" for a node).
void walk(const qx::name_space& ns, const std::string& prefix, std::map<std::string, std::string>& out) {
    for (const auto& [name, slot] : ns.scope->entries()) {
        const qx_impl::any& v = ns.scope->slot(slot);
        const std::string path = prefix + name;
        if (v.is<ns_ptr>()) {
            out[path] = "namespace";
            walk(*v.const_val<ns_ptr>(), path + ".", out);
        } else if (v.is<qx::callable>()) {
            const qx::callable::types kind = v.const_val<qx::callable>().kind;
            out[path] = kind == qx::callable::plain ? "plain" : kind == qx::callable::foldable ? "foldable" : "other";
        } else {
            out[path] = "other";
        }
    }
}

TEST(CodecModule, TheTreeHoldsEightyEightNames) {
    std::map<std::string, std::string> tree;
    walk(*codec_module(), "", tree);
    // standard is walked again as a node of its own: 88 names plus the 8 below the two aliases.
    EXPECT_EQ(tree.size(), 88u + 8u);
    std::size_t root = 0;
    for (const auto& [path, kind] : tree) root += path.find('.') == std::string::npos;
    EXPECT_EQ(root, 7u);
    for (const char* n : {"base32", "base64", "json", "crc32", "md5", "sha1", "sha256"}) EXPECT_EQ(tree[n], "namespace");
    std::size_t json_value = 0;
    for (const auto& [path, kind] : tree) json_value += path.rfind("json.value.", 0) == 0;
    EXPECT_EQ(json_value, 35u);
}

// Everything is foldable but what reads or writes a stream or a file: those
// only mean something when the script runs.
TEST(CodecModule, KindsOfTheCallables) {
    std::map<std::string, std::string> tree;
    walk(*codec_module(), "", tree);
    for (const auto& [path, kind] : tree) {
        if (kind == "namespace") continue;
        const bool runs_late = path.ends_with(".to_stream") || path.ends_with(".from_stream") ||
                               path.ends_with(".encode_stream") || path.ends_with(".decode_stream") ||
                               path.ends_with(".hash_file");
        EXPECT_EQ(kind, runs_late ? "plain" : "foldable") << path;
    }
    EXPECT_EQ(tree["sha256.hash_file"], "plain");
    EXPECT_EQ(tree["base64.url.decode_stream"], "plain");
    EXPECT_EQ(tree["json.value.make_null"], "foldable");
}

TEST(CodecModule, StandardIsTheSameNamespaceObject) {
    const qx::name_space& m = *codec_module();
    for (const char* family : {"base32", "base64"}) {
        const auto& f = m.scope->get_var(family).const_val<ns_ptr>();
        EXPECT_EQ(f->scope->get_var("standard").const_val<ns_ptr>().get(),
                  f->scope->get_var("rfc4648").const_val<ns_ptr>().get())
            << family;
        EXPECT_NE(f->scope->get_var("standard").content, nullptr);
    }
}

}  // namespace
