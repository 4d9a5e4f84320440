// What the runtime namespace tells about the interpreter and its surroundings.
#include <iostream>

#include "common/file_system.h"
#include "common/import_path.h"
#include "quenscript/process.h"
#include "type_ext/runtime/runtime.h"

namespace qx_impl::runtime_qx_ext {

// The qx:: is needed: a bare name would find this function again and recurse without end.
std::string get_sdk_path() { return qx::get_sdk_path(); }

// Read through current_process, so in a module attached by attach_to_host this is the host's path.
std::string get_import_path() { return qx::current_process->import_path; }

void info() {
    std::cout << "Quenvar Script Programming Language Interpreter\nVersion: " << qx::current_process->version
              << std::endl
              << "This program comes with ABSOLUTELY NO WARRANTY, to the extent permitted by law.\n"
                 "Copyright (C) The Quenscript developers. All rights reserved.\n"
                 "Sources, documentation and issues: see README.md of the Quenscript repository."
              << std::endl;
}

// Asked anew at each call; init registers it as not foldable, so no early answer is kept.
std::string get_current_dir() { return file_system::get_current_dir(); }

}  // namespace qx_impl::runtime_qx_ext
