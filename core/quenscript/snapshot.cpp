#include "quenscript/snapshot.h"

#include <string>

#include "quenscript/numeric.h"

namespace qx_impl {

bool may_call_back(const any& v) noexcept {
    if (!v.content) return false;
    // By address: a holder made by another copy of the core counts as one that
    // may call back, which only costs a snapshot.
    const std::type_info& t = typeid(*v.content->data);
    return !(&t == &typeid(any::holder<qx::numeric>) || &t == &typeid(any::holder<std::string>) ||
             &t == &typeid(any::holder<char>) || &t == &typeid(any::holder<bool>));
}

}  // namespace qx_impl
