// Shared libraries: open by path, look up an export. A library is never closed
// while values it made may live, so closing is left to the owner.
#pragma once
#include <string>

namespace qv {

class dll {
public:
    dll() noexcept = default;
    dll(const dll&) = delete;
    dll& operator=(const dll&) = delete;

    // Opens the library at path (replacing one already open); std::logic_error
    // with the system's text when it cannot be loaded.
    void open(const std::string& path);
    // The export's address, or null when the library has none by that name;
    // std::logic_error "Used an unopened file." before a successful open.
    void* symbol(const char* name) const;

    void* handle = nullptr;
};

}  // namespace qv
