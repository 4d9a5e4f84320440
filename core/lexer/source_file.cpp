/*
 * Answers the lookups that position errors, falling back to one shared empty string so that both
 * can return references.
 */
#include "lexer/source_file.h"

namespace qx {

namespace {
const std::string empty_text;
}

const std::string& file_name_of(const source_file* file) noexcept { return file ? file->file_name : empty_text; }

const std::string& source_line_of(const source_file* file, std::uint64_t line) noexcept {
    if (!file || line == 0 || line > file->source_lines.size()) return empty_text;
    return file->source_lines[line - 1];
}

}  // namespace qx
