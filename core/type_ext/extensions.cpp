// The member tables of the built-in types: empty until the library fills them.
// They exist before the process context and the pools are made.
#include "type_ext/extensions.h"

#include "runtime/name_space.h"

#define QX_EXT(name) \
    __attribute__((init_priority(105))) std::shared_ptr<qx::name_space> name = std::make_shared<qx::name_space>()

namespace qx_impl {

QX_EXT(number_ext);
QX_EXT(string_ext);
QX_EXT(char_ext);
QX_EXT(array_ext);
QX_EXT(list_ext);
QX_EXT(hash_map_ext);
QX_EXT(hash_set_ext);
QX_EXT(pair_ext);
QX_EXT(array_iterator_ext);
QX_EXT(list_iterator_ext);
QX_EXT(context_ext);
QX_EXT(fiber_ext);
QX_EXT(except_ext);
QX_EXT(time_ext);
QX_EXT(path_info_ext);
QX_EXT(charbuff_ext);
QX_EXT(istream_ext);
QX_EXT(ostream_ext);

}  // namespace qx_impl

#undef QX_EXT
