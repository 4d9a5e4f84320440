// Packages for the fuzzed script, written by the target itself into a folder of
// its own. An input is a script followed by any number of packages, each after a
// line "#== NAME" (NAME is the package's name; the line is a comment to the
// script). Imports reach that folder and nothing else: the import path names it
// alone, and the runtime's import calls take their files from it whatever path
// the script gives, so no input loads a module or reads a script of the host.
#pragma once
#include <cstddef>
#include <string>

namespace qx_fuzz {

class package_folder {
public:
    // Makes the folder (once per process, removed at exit), points the import
    // path at it and replaces the runtime's import calls.
    static void install();

    // Writes the packages of one input over those of the last one; the script
    // part of the input is the result.
    static std::string write_input(const char* data, std::size_t size);
};

}  // namespace qx_fuzz
