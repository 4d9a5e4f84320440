// The member tables of the built-in types and the library namespaces. The holders
// of the built-in types reach them, so they live with the values; they hold no
// namespace until runtime/name_space.cpp makes them (make_member_tables), and the
// library fills them once.
#pragma once
#include <array>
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

// Every table above, in the order they are made.
extern const std::array<std::shared_ptr<qx::name_space>*, 30> member_table_slots;

}  // namespace qx_impl
