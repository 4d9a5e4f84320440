// Helpers of the process tests: what a stream holds, our children, our open
// descriptors, a scratch folder.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <thread>

#include "proc_support.h"

namespace process_test {

inline std::string read_all(std::istream& in) {
    std::string text;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) text.append(buf, static_cast<std::size_t>(in.gcount()));
    return text;
}

// Shared with the debugger's tests.
using qx_test::children_of;
using qx_test::read_file;

inline int open_fds() {
    int count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(fds);
    }
    return count - 1;  // the one opendir holds
}

// Polls condition in small steps for up to 15 s.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class scratch_dir {
public:
    scratch_dir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qx_process_test_XXXXXX";
        path = ::mkdtemp(templ.data()) ? templ : "";
    }
    ~scratch_dir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    std::string path;
};

}  // namespace process_test
