// Shared libraries: open by path, look up an export. A library is never closed:
// values it made point into its code for as long as the process runs.
#pragma once
#include <string>

namespace qv {

class dll {
public:
    dll() noexcept = default;
    dll(const dll&) = delete;
    dll& operator=(const dll&) = delete;

    // Opens the library at path, taking the place of a handle already held (that
    // library stays loaded); std::logic_error with the system's text when it
    // cannot be loaded. A path is always a file: it is never looked up along the
    // system's library path.
    void open(const std::string& path);
    // The export's address, or null when the library has none by that name;
    // std::logic_error "Used an unopened file." before a successful open.
    void* symbol(const char* name) const;

    void* handle = nullptr;
};

}  // namespace qv
