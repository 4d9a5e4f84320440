// The utility library's error: a standard exception whose text is
// "Runtime Error: " and the message. Every failure of the library is raised
// through throw_ex, which first tells the library's event emitter.
#pragma once
#include <exception>
#include <string>

namespace rpp {

class runtime_error : public std::exception {
public:
    explicit runtime_error(const std::string& message) : text("Runtime Error: " + message) {}
    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

// Builds the error, emits "throw_ex" with it on event::core_event, raises it.
template <class E>
[[noreturn]] void throw_ex(const std::string& message);

template <>
[[noreturn]] void throw_ex<runtime_error>(const std::string& message);

}  // namespace rpp
