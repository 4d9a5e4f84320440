// A directory entry as listings of the path library give it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "quenscript/member_tables.h"
#include "quenscript/value_handle.h"

namespace qx_impl::path_qx_ext {

struct path_info {
    std::string name;
    std::int32_t kind = 0;
};

}  // namespace qx_impl::path_qx_ext

namespace qx_impl {

// With the type: only the path library makes such values.
template <>
struct value_rules<path_qx_ext::path_info> {
    static constexpr const char* name = "qx::system::path_info";
    static const std::shared_ptr<qx::name_space>& ext() { return path_info_ext; }
};

}  // namespace qx_impl
