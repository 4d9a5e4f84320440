// Runs python3 on a program with an input, for vectors computed by an
// independent implementation at test time.
#pragma once
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace unicode_test {

// The program's standard output; empty when python3 cannot run.
inline std::string run_python(const std::string& program, const std::string& input) {
    char in_path[] = "/tmp/qx_unicode_test_XXXXXX";
    const int fd = ::mkstemp(in_path);
    if (fd < 0) return {};
    ::close(fd);
    std::ofstream(in_path, std::ios::binary) << input;
    char py_path[] = "/tmp/qx_unicode_test_py_XXXXXX";
    const int pfd = ::mkstemp(py_path);
    if (pfd < 0) return {};
    ::close(pfd);
    std::ofstream(py_path, std::ios::binary) << program;
    const std::string command = std::string("python3 ") + py_path + " < " + in_path + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    ::unlink(in_path);
    ::unlink(py_path);
    return out;
}

}  // namespace unicode_test
