#include "session/session.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <utility>

#include "session/options.h"

namespace curl {

void session::global_initialize() {
    // libcurl's global state is set up once and never torn down: handles of
    // sessions still alive at exit may need it.
    static const bool global_initialized = [] {
        curl_global_init(CURL_GLOBAL_ALL);
        return true;
    }();
    (void)global_initialized;
}

session::session(std::shared_ptr<std::istream> input, std::shared_ptr<std::ostream> output)
    : input_(std::move(input)), output_(std::move(output)) {
    global_initialize();
    handle_ = curl_easy_init();
    if (!handle_) return;
    if (input_) {
        curl_easy_setopt(handle_, option::read_data, static_cast<void*>(input_.get()));
        curl_easy_setopt(handle_, option::read_function, &session::read_callback);
    }
    if (output_) {
        curl_easy_setopt(handle_, option::write_data, static_cast<void*>(output_.get()));
        curl_easy_setopt(handle_, option::write_function, &session::write_callback);
    }
    // Bodies arrive in pieces of this size: four times libcurl's default, a quarter
    // of the system calls on a large body, still small enough for the heap's pools.
    curl_easy_setopt(handle_, CURLOPT_BUFFERSIZE, 64L * 1024L);
    // The progress callback is where a transfer that never ends notices Ctrl+C.
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, static_cast<void*>(this));
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &session::progress_callback);
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
}

session::~session() {
    if (handle_) curl_easy_cleanup(handle_);
}

void session::set_number(CURLoption option, long value) noexcept {
    if (handle_) curl_easy_setopt(handle_, option, value);
}

void session::set_text(CURLoption option, const std::string& value) {
    if (!handle_) return;
    const auto known = std::find(refused_.begin(), refused_.end(), option);
    if (value.find('\0') != std::string::npos) {
        if (known == refused_.end()) refused_.push_back(option);
        return;
    }
    if (known != refused_.end()) refused_.erase(known);
    curl_easy_setopt(handle_, option, value.c_str());
}

void session::set_post_fields(const std::string& body) {
    if (!handle_) return;
    post_body_ = body;
    curl_easy_setopt(handle_, option::post_field_size, static_cast<long>(post_body_.size()));
    curl_easy_setopt(handle_, option::post_fields, post_body_.c_str());
}

bool session::perform(interrupt_test interrupted) {
    if (!handle_ || !refused_.empty()) return false;
    // Without an output stream libcurl writes the body to the C library's
    // standard output: what the script wrote to its own comes first, and the
    // body is out before the script writes again.
    if (!output_) std::cout.flush();
    interrupted_ = interrupted;
    const CURLcode code = curl_easy_perform(handle_);
    interrupted_ = nullptr;
    bool ok = code == CURLE_OK;
    if (!output_) {
        if (std::fflush(stdout) != 0) ok = false;
    } else if (output_->good()) {
        // A buffered stream may fail only now; the body is not stored then either.
        output_->flush();
        if (!output_->good()) ok = false;
    }
    return ok;
}

}  // namespace curl
