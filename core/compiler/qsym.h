// qSYM line maps: relate the lines of a generated script to its source file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quenscript/errors.h"

namespace qx {

struct qsym_info {
    std::string file;
    // One entry per generated line: 0 without source line, else the 1-based source line.
    std::vector<std::uint64_t> line_map;
    std::vector<std::string> source_lines;
};

// Reads a qSYM file. A missing file, or one without a valid header, gives false;
// a bad list item throws std::invalid_argument or std::out_of_range "stoull".
bool read_qsym(const std::string& path, qsym_info& out);

// Rewrites e's composed text to name the source file, line and text that the map
// gives for e.line. Throws qx::fatal_error (leaving e unchanged) when the line or
// the source line is outside the map.
void relocate_to_qsym(exception& e, const qsym_info& info);

}  // namespace qx
