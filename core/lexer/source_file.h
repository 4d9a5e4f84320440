// A script's text as the lexer recorded it, and the names that position its errors.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace qx {

struct source_file {
    // Line n of the file is entry n - 1.
    std::deque<std::string> source_lines;
    std::string file_name = "<Unknown>";
    std::string package_name;
};

// The file name of a source, and its source line numbered line (from 1); an empty
// text without a source or such a line. They position errors, so neither may fail.
const std::string& file_name_of(const source_file* file) noexcept;
const std::string& source_line_of(const source_file* file, std::uint64_t line) noexcept;

}  // namespace qx
