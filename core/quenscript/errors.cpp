#include "quenscript/errors.h"

namespace qx {

exception::exception(std::uint64_t line_, std::string file_, std::string code_, std::string message_)
    : line(line_), file(std::move(file_)), code(std::move(code_)), message(std::move(message_)),
      text(compose_what(file, line, code, message)) {}

std::string exception::compose_what(const std::string& file, std::uint64_t line,
                                    const std::string& code, const std::string& message) {
    std::string out;
    out.reserve(file.size() + code.size() + message.size() + 32);
    out += "File \"";
    out += file;
    out += "\", line ";
    out += std::to_string(line);
    out += ": ";
    out += message;
    out += "\n>\t";
    out += code;
    out += '\n';
    return out;
}

}  // namespace qx
