// system.file: queries and operations on single files.
#include "common/file_system.h"
#include "type_ext/registry.h"

namespace qx_impl::file_qx_ext {

void init() {
    namespace fs = file_system;
    // copy, move and remove are the same functions that system.path registers, so a change to one
    // of them alters both namespaces.
    add(file_ext, "copy", qx::make_cni(fs::copy, false));
    add(file_ext, "rename", qx::make_cni(fs::move, false));
    add(file_ext, "remove", qx::make_cni(fs::remove, false));
    add(file_ext, "exist", qx::make_cni(fs::exist, false));
    // The time is wrapped as a number for the script; functions registered directly, such as
    // exist, hand over their own result type.
    add(file_ext, "ctime",
        qx::make_cni([](const std::string& path) { return qx::numeric(fs::change_time(path)); }, false));
    add(file_ext, "mtime",
        qx::make_cni([](const std::string& path) { return qx::numeric(fs::modify_time(path)); }, false));
    add(file_ext, "can_read", qx::make_cni(fs::can_read, false));
    add(file_ext, "can_write", qx::make_cni(fs::can_write, false));
    add(file_ext, "can_execute", qx::make_cni(fs::can_execute, false));
}

}  // namespace qx_impl::file_qx_ext
