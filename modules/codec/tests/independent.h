// Answers of an independent implementation, python3, computed while the test runs.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace codec_test {

// A file in a fresh temporary folder, removed with the object.
class temp_file {
public:
    explicit temp_file(const std::string& bytes) {
        char pattern[] = "/tmp/qx-codec-test-XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/data";
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~temp_file() {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
    std::string path;
};

// Runs python3 with the code; sys.argv[1] names a file holding input. Returns
// its standard output without the final line break.
inline std::string python(const std::string& code, const std::string& input) {
    const temp_file in(input);
    const temp_file script(code);
    // The system's own python3 when there is one: a shim in PATH may take seconds to start.
    const char* python3 = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string command = std::string(python3) + " " + script.path + " " + in.path;
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace codec_test
