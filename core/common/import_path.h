// The import path of a process: the installation folder, the default search
// directories and the directory of the script being run. Entries are separated
// by ';'.
#pragma once
#include <string>

namespace qx {

class process_context;

// The text between the first and the last double quote, or the text itself when
// it has none. A single double quote raises the fatal error "argument syntax error.".
std::string process_path(const std::string& text);

// QUENSCRIPT_HOME when set, else $HOME/Quenscript.
std::string get_sdk_path();

// QX_IMPORT_PATH (its own quotes removed) when set, then the installation's
// imports folder and the system-wide imports folder.
std::string get_import_path();

// Puts the script's directory and ';' in front of the context's import path; an
// empty script path changes nothing.
void prepend_import_path(const std::string& script_path, process_context* pc);

// The system-wide imports folder.
inline constexpr const char* system_import_dir = "/usr/local/share/quenscript/imports";

}  // namespace qx
