#include "common/dll.h"

#include <dlfcn.h>

#include <stdexcept>

namespace qv {

void dll::open(const std::string& path) {
    // A name without a slash would be searched for along the library path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_LOCAL: the module's symbols never satisfy another library's references.
    void* opened = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!opened) {
        const char* text = dlerror();
        throw std::logic_error(text ? text : "Cannot load " + path);
    }
    handle = opened;
}

void* dll::symbol(const char* name) const {
    if (!handle) throw std::logic_error("Used an unopened file.");
    return dlsym(handle, name);
}

}  // namespace qv
