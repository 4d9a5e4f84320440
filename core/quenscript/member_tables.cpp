// The member tables, null here: no namespace needs to be known to hold them.
// Their destructors are registered at priority 105, before the namespaces are
// made (106, runtime/name_space.cpp), the process context (110) and the pools
// (120), so the namespaces go last at exit, after all of those, in reverse order.
#include "quenscript/member_tables.h"

#define QX_EXT(name) __attribute__((init_priority(105))) std::shared_ptr<qx::name_space> name

namespace qx_impl {

QX_EXT(member_visitor_ext);
QX_EXT(except_ext);
QX_EXT(array_ext);
QX_EXT(array_iterator_ext);
QX_EXT(number_ext);
QX_EXT(char_ext);
QX_EXT(math_ext);
QX_EXT(math_const_ext);
QX_EXT(list_ext);
QX_EXT(list_iterator_ext);
QX_EXT(hash_set_ext);
QX_EXT(hash_map_ext);
QX_EXT(pair_ext);
QX_EXT(time_ext);
QX_EXT(fiber_ext);
QX_EXT(context_ext);
QX_EXT(runtime_ext);
QX_EXT(string_ext);
QX_EXT(iostream_ext);
QX_EXT(seekdir_ext);
QX_EXT(openmode_ext);
QX_EXT(charbuff_ext);
QX_EXT(istream_ext);
QX_EXT(ostream_ext);
QX_EXT(system_ext);
QX_EXT(console_ext);
QX_EXT(file_ext);
QX_EXT(path_ext);
QX_EXT(path_type_ext);
QX_EXT(path_info_ext);

constinit const std::array<std::shared_ptr<qx::name_space>*, 30> member_table_slots{
    &member_visitor_ext, &except_ext,        &array_ext,      &array_iterator_ext, &number_ext,
    &char_ext,           &math_ext,          &math_const_ext, &list_ext,           &list_iterator_ext,
    &hash_set_ext,       &hash_map_ext,      &pair_ext,       &time_ext,           &fiber_ext,
    &context_ext,        &runtime_ext,       &string_ext,     &iostream_ext,       &seekdir_ext,
    &openmode_ext,       &charbuff_ext,      &istream_ext,    &ostream_ext,        &system_ext,
    &console_ext,        &file_ext,          &path_ext,       &path_type_ext,      &path_info_ext};

}  // namespace qx_impl

#undef QX_EXT
