// The module as the host loads it: the whole namespace tree with its 88 names,
// the kind of every callable, and the names shared between two paths.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "instance/extension.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "type_ext/async/task.h"

namespace {

using ns_ptr = std::shared_ptr<qx::name_space>;

const ns_ptr& codec_module() {
    static const ns_ptr module = std::make_shared<qx::extension>(std::string(QX_TEST_MODULE_DIR) + "/codec.qxe");
    return module;
}

// Every path of the tree below ns, with the kind of each callable ("namespace"
// for a node); with in_place, whether a wait runs the callable on the
// interpreting thread ("in place") or may run it on a worker ("worker").
void walk(const qx::name_space& ns, const std::string& prefix, std::map<std::string, std::string>& out,
          bool in_place = false) {
    for (const auto& [name, slot] : ns.scope->entries()) {
        const qx_impl::any& v = ns.scope->slot(slot);
        const std::string path = prefix + name;
        if (v.is<ns_ptr>()) {
            out[path] = "namespace";
            walk(*v.const_val<ns_ptr>(), path + ".", out, in_place);
        } else if (v.is<qx::callable>()) {
            const qx::callable& c = v.const_val<qx::callable>();
            if (in_place)
                out[path] = qx_impl::runtime_qx_ext::runs_in_place(c) ? "in place" : "worker";
            else
                out[path] = c.kind == qx::callable::plain      ? "plain"
                            : c.kind == qx::callable::foldable ? "foldable"
                                                               : "other";
        } else {
            out[path] = "other";
        }
    }
}

bool ends_with_any(const std::string& path, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (path.ends_with(n)) return true;
    return false;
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

// Everything is foldable but what reads or writes a stream or a file, and what
// changes the JSON value it is given: those only mean something when the
// script runs.
TEST(CodecModule, KindsOfTheCallables) {
    std::map<std::string, std::string> tree;
    walk(*codec_module(), "", tree);
    for (const auto& [path, kind] : tree) {
        if (kind == "namespace") continue;
        const bool runs_late =
            ends_with_any(path, {".to_stream", ".from_stream", ".encode_stream", ".decode_stream", ".hash_file",
                                 ".arr_clear", ".arr_resize", ".arr_append", ".arr_set", ".set_member",
                                 ".remove_member"});
        EXPECT_EQ(kind, runs_late ? "plain" : "foldable") << path;
    }
    EXPECT_EQ(tree["sha256.hash_file"], "plain");
    EXPECT_EQ(tree["base64.url.decode_stream"], "plain");
    EXPECT_EQ(tree["json.value.set_member"], "plain");
    EXPECT_EQ(tree["json.value.make_null"], "foldable");
    EXPECT_EQ(tree["json.value.get_member"], "foldable");
}

// What reaches a script stream, or script code behind an argument, runs on the
// interpreting thread under a wait; everything else depends on its own copies
// of the arguments and may run on a worker.
TEST(CodecModule, WhatTheWaitsRunInPlace) {
    std::map<std::string, std::string> tree;
    walk(*codec_module(), "", tree, true);
    std::size_t in_place = 0;
    for (const auto& [path, where] : tree) {
        if (where == "namespace") continue;
        const bool marked = ends_with_any(path, {".encode_stream", ".decode_stream", ".to_stream", ".from_stream"}) ||
                            path == "json.from_var";
        EXPECT_EQ(where, marked ? "in place" : "worker") << path;
        in_place += where == "in place";
    }
    // Two stream functions in each of the six codecs and again under the two
    // standard names; to_stream, from_stream and from_var.
    EXPECT_EQ(in_place, 6u * 2u + 2u * 2u + 3u);
    EXPECT_EQ(tree["md5.hash_file"], "worker");
    EXPECT_EQ(tree["json.value.arr_append"], "worker");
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
