// What a child is started from, and the builder that scripts fill in.
#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rpp_impl {

// A descriptor to use for one standard stream instead of a new pipe. Nothing
// fills one yet; an empty slot means a pipe.
struct redirect_info {
    std::optional<int> handle;
};

struct process_startup {
    // Element 0 is the program, the others its arguments, each passed as it is.
    std::vector<std::string> cmdline;
    // Empty: the child inherits our environment; otherwise exactly these variables.
    std::unordered_map<std::string, std::string> env;
    std::string cwd = ".";
    redirect_info redirect_stdin;
    redirect_info redirect_stdout;
    redirect_info redirect_stderr;
    // The child's standard error goes to its standard output pipe.
    bool merge_output = false;
};

}  // namespace rpp_impl

namespace rpp {

class process;

class process_builder {
public:
    // Empty line: the program becomes its only element; otherwise it replaces element 0.
    void cmd(const std::string& program) {
        if (startup.cmdline.empty())
            startup.cmdline.push_back(program);
        else
            startup.cmdline[0] = program;
    }
    // Appends all while the line has at most one element; otherwise does nothing.
    void arg(const std::vector<std::string>& arguments) {
        if (startup.cmdline.size() <= 1) startup.cmdline.insert(startup.cmdline.end(), arguments.begin(), arguments.end());
    }
    void dir(const std::string& directory) { startup.cwd = directory; }
    // A name already there keeps its earlier value.
    void env(const std::string& name, const std::string& value) { startup.env.emplace(name, value); }
    void merge_output(bool flag) { startup.merge_output = flag; }

    const rpp_impl::process_startup& settings() const noexcept { return startup; }

private:
    rpp_impl::process_startup startup;
};

}  // namespace rpp
