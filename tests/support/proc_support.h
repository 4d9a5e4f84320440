// Helpers of the tests that watch processes: a file's whole text and the
// children of a process, read from /proc.
#pragma once
#include <dirent.h>
#include <sys/types.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace qx_test {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The processes whose parent is pid, as "id:state " ('Z': not reaped yet).
inline std::string children_of(pid_t pid) {
    std::string found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string stat = read_file(std::string("/proc/") + entry->d_name + "/stat");
        const std::size_t end_of_name = stat.rfind(')');
        if (end_of_name == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(stat.c_str() + end_of_name + 1, " %c %ld", &state, &parent) == 2 && parent == pid)
            found += std::string(entry->d_name) + ":" + state + " ";
    }
    ::closedir(proc);
    return found;
}

}  // namespace qx_test
