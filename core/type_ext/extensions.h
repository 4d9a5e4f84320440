// The namespace objects of the built-in library (the member tables of the
// built-in types and the library namespaces): made empty at start-up, filled once.
#pragma once
#include <memory>

namespace qx {
class name_space;
}

namespace qx_impl {

extern std::shared_ptr<qx::name_space> member_visitor_ext;
extern std::shared_ptr<qx::name_space> except_ext;
extern std::shared_ptr<qx::name_space> array_ext;
extern std::shared_ptr<qx::name_space> array_iterator_ext;
extern std::shared_ptr<qx::name_space> number_ext;
extern std::shared_ptr<qx::name_space> char_ext;
extern std::shared_ptr<qx::name_space> math_ext;
extern std::shared_ptr<qx::name_space> math_const_ext;
extern std::shared_ptr<qx::name_space> list_ext;
extern std::shared_ptr<qx::name_space> list_iterator_ext;
extern std::shared_ptr<qx::name_space> hash_set_ext;
extern std::shared_ptr<qx::name_space> hash_map_ext;
extern std::shared_ptr<qx::name_space> pair_ext;
extern std::shared_ptr<qx::name_space> time_ext;
extern std::shared_ptr<qx::name_space> fiber_ext;
extern std::shared_ptr<qx::name_space> context_ext;
extern std::shared_ptr<qx::name_space> runtime_ext;
extern std::shared_ptr<qx::name_space> string_ext;
extern std::shared_ptr<qx::name_space> iostream_ext;
extern std::shared_ptr<qx::name_space> seekdir_ext;
extern std::shared_ptr<qx::name_space> openmode_ext;
extern std::shared_ptr<qx::name_space> charbuff_ext;
extern std::shared_ptr<qx::name_space> istream_ext;
extern std::shared_ptr<qx::name_space> ostream_ext;
extern std::shared_ptr<qx::name_space> system_ext;
extern std::shared_ptr<qx::name_space> console_ext;
extern std::shared_ptr<qx::name_space> file_ext;
extern std::shared_ptr<qx::name_space> path_ext;
extern std::shared_ptr<qx::name_space> path_type_ext;
extern std::shared_ptr<qx::name_space> path_info_ext;
// Fills the namespace objects on its first call in the process; later calls do nothing.
void init_extensions();

}  // namespace qx_impl
