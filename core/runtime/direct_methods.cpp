#include "runtime/direct_methods.h"

#include <utility>
#include <vector>

namespace qx {

namespace {

struct direct_entry {
    any method;
    direct_method_fn fn;
};

// A few dozen entries, searched only when a call site caches a method.
std::vector<direct_entry>& entries() {
    static std::vector<direct_entry> list;
    return list;
}

}  // namespace

void register_direct_method(const any& method, direct_method_fn fn) {
    if (!method.content) return;
    entries().push_back({method, fn});
}

direct_method_fn direct_method_of(const any::baseHolder* h) noexcept {
    for (const direct_entry& e : entries())
        if (e.method.content->data == h) return e.fn;
    return nullptr;
}

}  // namespace qx
