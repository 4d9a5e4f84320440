/*
 * Copies argv's text in order into constant strings; an argc of 0 gives an empty array.
 */
#include "instance/cmd_args.h"

#include <string>

namespace qx {

array_type parse_cmd_args(int argc, char* argv[]) {
    array_type args;
    for (int i = 0; i < argc; ++i) args.push_back(qx_impl::any::make_constant<std::string>(argv[i]));
    return args;
}

}  // namespace qx
