/*
 * Builds the positioned error text once, at construction, and wraps errors that have no position
 * yet in that form.
 */
#include "quenscript/errors.h"

namespace qx {

// The text reads the members, not the moved-from parameters, so it must stay declared after them.
exception::exception(std::uint64_t line_, std::string file_, std::string code_, std::string message_)
    : line(line_), file(std::move(file_)), code(std::move(code_)), message(std::move(message_)),
      text(compose_what(file, line, code, message)) {}

std::string exception::compose_what(const std::string& file, std::uint64_t line,
                                    const std::string& code, const std::string& message) {
    std::string out;
    // Fixed text takes 20 of the 32, leaving 12 for line digits; longer numbers merely reallocate.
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

void rethrow_positioned(const std::exception& e, std::uint64_t line, const std::string& file,
                        const std::string& code) {
    // A bare throw keeps the dynamic type; throwing e would slice it to std::exception.
    if (dynamic_cast<const exception*>(&e) || dynamic_cast<const debugger_marker*>(&e)) throw;
    throw exception(line, file, code, e.what());
}

}  // namespace qx
