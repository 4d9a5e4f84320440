// The namespace objects of the built-in library: empty until the library fills
// them. They exist before the process context and the pools are made, in this
// order, and go in the reverse order at exit.
#include "type_ext/extensions.h"

#include "runtime/name_space.h"

#define QX_EXT(name) \
    __attribute__((init_priority(105))) std::shared_ptr<qx::name_space> name = std::make_shared<qx::name_space>()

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

}  // namespace qx_impl

#undef QX_EXT
