// Error classes. Every text is composed when the error is made.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

namespace qx {

// An error positioned at one source line of one file.
class exception : public std::exception {
public:
    std::uint64_t line;
    std::string file;
    std::string code;
    std::string message;
    std::string text;

    exception(std::uint64_t line, std::string file, std::string code, std::string message);
    const char* what() const noexcept override { return text.c_str(); }

    static std::string compose_what(const std::string& file, std::uint64_t line,
                                    const std::string& code, const std::string& message);
};

// Rethrows e, the error being handled, positioned at line of file, whose source text
// is code. An error already positioned keeps the position where it was raised, and a
// debugger marker passes on unchanged. Call it only from the handler that caught e.
[[noreturn]] void rethrow_positioned(const std::exception& e, std::uint64_t line, const std::string& file,
                                     const std::string& code);

// Base of the four errors whose text is a fixed prefix and a message.
class prefixed_error : public std::exception {
public:
    std::string text;
    const char* what() const noexcept override { return text.c_str(); }

protected:
    prefixed_error(const char* prefix, const std::string& message) : text(prefix + message) {}
};

class compile_error : public prefixed_error {
public:
    explicit compile_error(const std::string& message) : prefixed_error("Compile Error: ", message) {}
};

class runtime_error : public prefixed_error {
public:
    explicit runtime_error(const std::string& message) : prefixed_error("Runtime Error: ", message) {}
};

class internal_error : public prefixed_error {
public:
    explicit internal_error(const std::string& message) : prefixed_error("Internal Error: ", message) {}
};

class fatal_error : public prefixed_error {
public:
    explicit fatal_error(const std::string& message) : prefixed_error("Fatal Error: ", message) {}
};

// The debugger's requests to end a run: an interrupt or an exit request. A script
// can make any error text, so these are told apart by type alone; positioning and
// native calls pass them on unchanged, and script try blocks never see them.
class debugger_marker : public fatal_error {
public:
    enum kind_type { interrupt, exit_request };
    kind_type kind;
    explicit debugger_marker(kind_type k)
        : fatal_error(k == interrupt ? "QX_SIGINT" : "QX_DEBUGGER_EXIT"), kind(k) {}
};

// A foreign error carried on with its text unchanged.
class forward_exception : public prefixed_error {
public:
    explicit forward_exception(const std::string& message) : prefixed_error("", message) {}
};

// What scripts throw and catch. Deliberately not a std::exception, so handlers of
// standard errors let it pass to the script's own try and catch.
class lang_error {
public:
    std::string message;
    lang_error() = default;
    explicit lang_error(std::string msg) : message(std::move(msg)) {}
};

}  // namespace qx

namespace qv {

// Errors of the value layer: the code is the whole information.
class error : public std::exception {
public:
    std::string text;
    explicit error(const char* code) : text(std::string("Rondo Error:") + code) {}
    explicit error(const std::string& code) : text("Rondo Error:" + code) {}
    const char* what() const noexcept override { return text.c_str(); }
};

}  // namespace qv
