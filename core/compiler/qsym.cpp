/*
 * Parses a text file made of a header line followed by source lines, and uses the result to
 * restate an error at a generated line in terms of its source. import_qsym stores what read_qsym
 * parses in line_maps under the script's key; relocate_to_qsym takes such a map and overwrites the
 * exception's text, leaving its line and message alone.
 */
#include "compiler/qsym.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string_view>

#include "compiler/compiler.h"

namespace qx {

bool read_qsym(const std::string& path, qsym_info& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\r') text.pop_back();

    std::string header;
    bool have_header = false;
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) {
            // A last line without a line feed is a source line when it is not empty.
            if (have_header) lines.emplace_back(text.substr(pos));
            break;
        }
        std::string line = text.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = lf + 1;
        // Blank lines are skipped only ahead of the header. After it they are kept, because a
        // source line's number is its position in this vector.
        if (have_header) {
            lines.push_back(std::move(line));
        } else if (!line.empty()) {
            header = std::move(line);
            have_header = true;
        }
    }
    if (!have_header) return false;

    static const std::regex format(R"(^#\$qSYM/1\.0\(([^\)]*)\):(.*)$)", std::regex::ECMAScript);
    std::smatch m;
    if (!std::regex_match(header, m, format)) return false;

    qsym_info info;
    info.file = m[1].str();
    const std::string list = m[2].str();
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = list.substr(start, comma - start);
        // Items count from 0 and are stored from 1, which frees 0 for "-": the list "-,0,2"
        // becomes 0, 1, 3. An empty item adds no entry.
        if (item == "-")
            info.line_map.push_back(0);
        else if (!item.empty())
            info.line_map.push_back(std::stoull(item) + 1);
        start = comma + 1;
    }
    info.source_lines = std::move(lines);
    // Assigned only after the whole list has parsed, so a false return or a throw from stoull
    // leaves out untouched.
    out = std::move(info);
    return true;
}

void relocate_to_qsym(exception& e, const qsym_info& info) {
    // Entries and source lines are both numbered from 1.
    if (e.line < 1 || e.line > info.line_map.size())
        throw fatal_error("Invalid line when relocating symbols in qSYM.");
    const std::uint64_t s = info.line_map[e.line - 1];
    // Equal to the size is still valid, as s counts from 1; 0 passes too and must be handled
    // before s - 1 would wrap.
    if (s > info.source_lines.size()) throw fatal_error("Broken qSYM file.");
    if (s == 0)
        e.text = "File \"" + info.file + "\", line <INTERNAL>: " + e.message + "\n";
    else
        e.text = exception::compose_what(info.file, s, info.source_lines[s - 1], e.message);
}

void compiler_type::import_qsym(const std::string& key, const std::string& path) {
    if (line_maps.contains(key)) {
        // The first map read for a script stays; the file is still read so that a
        // malformed list reports its error either way.
        qsym_info ignored;
        read_qsym(path, ignored);
        return;
    }
    qsym_info info;
    if (read_qsym(path, info)) line_maps.try_emplace(key, std::move(info));
}

}  // namespace qx
