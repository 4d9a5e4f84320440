// A program's argument vector as the constant array its scripts see.
#pragma once
#include "quenscript/value.h"

namespace qx {

// One constant string per argument, the program name first.
array_type parse_cmd_args(int argc, char* argv[]);

}  // namespace qx
