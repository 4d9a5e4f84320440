// system.path: directory listing and directory operations, the entry kinds
// (system.path.type) and the members of directory entries (system.path.info).
#include "common/file_system.h"
#include "common/platform.h"
#include "type_ext/path_info.h"
#include "type_ext/registry.h"

namespace qx_impl::path_qx_ext {

namespace {

namespace fs = file_system;

qx::array_type scan(const std::string& dir) {
    std::vector<fs::dir_entry> entries;
    // Whatever the reason for the failure, the script sees this one message. Nothing has been
    // added to the result yet.
    if (!fs::list_directory(dir, entries)) throw qx::lang_error("Path does not exist.");
    qx::array_type result;
    // The names are moved out, which is fine because entries is dropped on return. The array keeps
    // the order in which the entries were listed.
    for (auto& e : entries) result.push_back(any::make<path_info>(path_info{std::move(e.name), e.kind}));
    return result;
}

// path is the function's own copy, so nothing done to it in fs::mkdir can reach the script's
// string.
bool make_dir(std::string path) { return fs::mkdir(path); }

}  // namespace

void init() {
    // The braces refuse a narrowing conversion, so a kind constant that does not fit 32 bits stops
    // the build. These are the values to compare an entry's type with.
    add(path_type_ext, "unknown", constant(std::int32_t{fs::type_unknown}));
    add(path_type_ext, "fifo", constant(std::int32_t{fs::type_fifo}));
    add(path_type_ext, "sock", constant(std::int32_t{fs::type_sock}));
    add(path_type_ext, "chr", constant(std::int32_t{fs::type_chr}));
    add(path_type_ext, "dir", constant(std::int32_t{fs::type_dir}));
    add(path_type_ext, "blk", constant(std::int32_t{fs::type_blk}));
    add(path_type_ext, "reg", constant(std::int32_t{fs::type_reg}));
    add(path_type_ext, "lnk", constant(std::int32_t{fs::type_lnk}));

    // Both members are registered as properties, not as plain functions. The name is returned as a
    // copy, so changing it leaves the entry as it was.
    add(path_info_ext, "name", qx::make_cni([](const path_info& e) { return e.name; }, qx::callable::property));
    add(path_info_ext, "type", qx::make_cni([](const path_info& e) { return int{e.kind}; }, qx::callable::property));

    add(path_ext, "type", namespace_value(path_type_ext));
    add(path_ext, "info", namespace_value(path_info_ext));
    add(path_ext, "separator", constant(platform::separator));
    add(path_ext, "delimiter", constant(platform::delimiter));
    add(path_ext, "scan", qx::make_cni(scan, false));
    add(path_ext, "copy", qx::make_cni(fs::copy, false));
    add(path_ext, "rename", qx::make_cni(fs::move, false));
    add(path_ext, "remove", qx::make_cni(fs::remove, false));
    // exist here asks for a directory, exactly as is_directory does: the path of a regular file
    // gives false. system.file.exist uses a different test.
    add(path_ext, "exist", qx::make_cni(fs::is_dir, false));
    add(path_ext, "is_file", qx::make_cni(fs::is_file, false));
    add(path_ext, "is_directory", qx::make_cni(fs::is_dir, false));
    // Goes through the wrapper above, while mkdir_p is registered directly.
    add(path_ext, "mkdir", qx::make_cni(make_dir, false));
    add(path_ext, "mkdir_p", qx::make_cni(fs::mkdir_p, false));
    add(path_ext, "chmod", qx::make_cni(fs::chmod, false));
    add(path_ext, "chmod_r", qx::make_cni(fs::chmod_r, false));
}

}  // namespace qx_impl::path_qx_ext
