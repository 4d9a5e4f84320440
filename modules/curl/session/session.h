// One transfer session: a libcurl easy handle with the streams it reads the data
// to send from and writes the body it receives to.
#pragma once
#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace curl {

class session {
public:
    // Asked while a transfer runs; true ends it (the transfer then fails).
    using interrupt_test = bool (*)() noexcept;

    // Either stream may be null: libcurl then reads from standard input or
    // writes to standard output itself. The session shares the streams'
    // ownership, so they live as long as it may use them.
    session(std::shared_ptr<std::istream> input, std::shared_ptr<std::ostream> output);
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    // libcurl's global set-up, once per process, before the first handle.
    static void global_initialize();

    // Without a handle (libcurl could not make one) every setter does nothing
    // and every transfer fails.
    bool has_handle() const noexcept { return handle_ != nullptr; }

    // Option setters; a value libcurl refuses leaves the handle as it was.
    void set_number(CURLoption option, long value) noexcept;
    // libcurl keeps its own copy of the text. libcurl reads a text up to its
    // first NUL, so a text holding one would set another value than the one
    // given: it is refused instead, and the session fails its transfers until
    // the option is set again to a text without one.
    void set_text(CURLoption option, const std::string& value);
    // libcurl keeps a pointer to the body, so the session keeps the body.
    void set_post_fields(const std::string& body);

    // Runs the transfer with the options set so far; true when it succeeded:
    // libcurl reported no error and the output stream took the whole body.
    // While a text option stands refused nothing is sent or written.
    bool perform(interrupt_test interrupted = nullptr);

    // libcurl's callbacks (user data: the input stream, the output stream, the session).
    static std::size_t read_callback(char* buffer, std::size_t size, std::size_t count, void* input);
    static std::size_t write_callback(char* buffer, std::size_t size, std::size_t count, void* output);
    static int progress_callback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

private:
    CURL* handle_ = nullptr;
    std::shared_ptr<std::istream> input_;
    std::shared_ptr<std::ostream> output_;
    std::string post_body_;
    // The text options whose last value was refused.
    std::vector<CURLoption> refused_;
    interrupt_test interrupted_ = nullptr;
};

}  // namespace curl
