/*
 * Builds the ';'-separated import path out of environment variables, the home folder and a fixed
 * system folder. get_import_path starts from get_sdk_path, and process_path strips the quotes of
 * each piece before the pieces are joined. prepend_import_path later extends what the context
 * already holds, so a path assigned to the context afterwards would drop the script's folder.
 */
#include "common/import_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "common/file_system.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"

namespace qx {

std::string process_path(const std::string& text) {
    const auto first = text.find('"');
    if (first == std::string::npos) return text;
    const auto last = text.rfind('"');
    if (first == last) throw fatal_error("argument syntax error.");
    return text.substr(first + 1, last - first - 1);
}

std::string get_sdk_path() {
    if (const char* home = std::getenv("QUENSCRIPT_HOME")) return process_path(home);
    std::string user;
    if (const char* h = std::getenv("HOME")) {
        user = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        user = pw->pw_dir;
    }
    return process_path(user + "/Quenscript");
}

std::string get_import_path() {
    const std::string defaults = get_sdk_path() + "/imports;" + system_import_dir;
    // Only the variable's own quotes go: the defaults always follow it.
    if (const char* extra = std::getenv("QX_IMPORT_PATH")) return process_path(extra) + ";" + defaults;
    return defaults;
}

void prepend_import_path(const std::string& script_path, process_context* pc) {
    if (script_path.empty()) return;
    if (!qx_impl::file_system::is_absolute_path(script_path)) {
        // The joined path is absolute, so the recursion goes one level deep: s/a run from /w
        // becomes /w/s/a, and /w/s is put in front.
        prepend_import_path(qx_impl::file_system::get_current_dir() + "/" + script_path, pc);
        return;
    }
    const auto slash = script_path.rfind('/');
    const std::string dir = slash == std::string::npos ? script_path : script_path.substr(0, slash);
    pc->import_path = dir + ";" + pc->import_path;
}

}  // namespace qx
