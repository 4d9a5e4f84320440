// The extension namespaces of the built-in types: made empty at start-up,
// filled once with each type's member functions.
#pragma once
#include <memory>

namespace qx {
class name_space;
}

namespace qx_impl {

extern std::shared_ptr<qx::name_space> number_ext;
extern std::shared_ptr<qx::name_space> string_ext;
extern std::shared_ptr<qx::name_space> char_ext;
extern std::shared_ptr<qx::name_space> array_ext;
extern std::shared_ptr<qx::name_space> list_ext;
extern std::shared_ptr<qx::name_space> hash_map_ext;
extern std::shared_ptr<qx::name_space> hash_set_ext;
extern std::shared_ptr<qx::name_space> pair_ext;
extern std::shared_ptr<qx::name_space> array_iterator_ext;
extern std::shared_ptr<qx::name_space> list_iterator_ext;
extern std::shared_ptr<qx::name_space> context_ext;
extern std::shared_ptr<qx::name_space> fiber_ext;
extern std::shared_ptr<qx::name_space> except_ext;
extern std::shared_ptr<qx::name_space> time_ext;
extern std::shared_ptr<qx::name_space> path_info_ext;
extern std::shared_ptr<qx::name_space> charbuff_ext;
extern std::shared_ptr<qx::name_space> istream_ext;
extern std::shared_ptr<qx::name_space> ostream_ext;

}  // namespace qx_impl
