// A directory entry as listings of the path library give it.
#pragma once
#include <cstdint>
#include <string>

namespace qx_impl::path_qx_ext {

struct path_info {
    std::string name;
    std::int32_t kind = 0;
};

}  // namespace qx_impl::path_qx_ext
