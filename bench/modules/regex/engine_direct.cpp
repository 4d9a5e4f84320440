// The standard engine alone, called as a short C++ program would call it, on the
// same data and with the same patterns as the regex cases beside it; it prints
// what their scripts print. Its time is the engine's own, the floor for the
// module.   qx_bench_regex_engine CASE DATA_FOLDER   (bench/modules/regex/engine_table.sh)
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int log_filter(const std::string& data) {
    const std::regex re(
        "^(\\d{4}-\\d{2}-\\d{2}) (\\d{2}:\\d{2}:\\d{2})\\.\\d{3} (WARN|ERROR) +\\[([\\w-]+)\\] ([\\w.]+): (.*) after "
        "(\\d+) ms$");
    std::ifstream in(data + "/log.txt");
    long errors = 0;
    std::vector<std::string> found;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, m, re)) continue;
        if (m.str(3) == "ERROR") ++errors;
        found.push_back(m.str(5) + " " + m.str(7));
    }
    std::size_t chars = 0;
    for (const auto& f : found) chars += f.size();
    std::cout << errors << '\n' << found.size() << '\n' << chars << '\n' << found.back() << '\n';
    return 0;
}

int search(const std::string& data) {
    const std::string text = slurp(data + "/text.txt");
    std::smatch m;
    std::regex_search(text, m, std::regex("needle (\\w+)"));
    std::cout << text.size() << '\n' << m.position(0) << '\n' << m.str(1) << '\n';
    return 0;
}

int replace(const std::string& data, const char* pattern, const char* format) {
    const std::string text = slurp(data + "/text.txt");
    std::cout << text.size() << '\n' << std::regex_replace(text, std::regex(pattern), format).size() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " CASE DATA_FOLDER\n";
        return 2;
    }
    const std::string name = argv[1];
    const std::string data = argv[2];
    if (name == "empty") return 0;  // start-up alone
    if (name == "log_filter") return log_filter(data);
    if (name == "search") return search(data);
    if (name == "word") return replace(data, "\\bthe\\b", "[$&]");
    if (name == "class") return replace(data, "[0-9]+", "<$&>");
    if (name == "alternation") return replace(data, "cat|dog|bird", "($&)");
    std::cerr << "no such case: " << name << '\n';
    return 2;
}
