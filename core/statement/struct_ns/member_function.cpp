#include "statement/struct_ns/member_function.h"

namespace qx {

const function* script_function_of(const callable& c) noexcept {
    // Shared first: most member callables run the definition's function object.
    if (const shared_function* shared = c.func.target<shared_function>()) return shared->target;
    return c.func.target<function>();
}

function* own_script_function(callable& c) {
    if (const shared_function* shared = c.func.target<shared_function>())
        c.func = std::function<any(args_type&)>(*shared->target);
    return c.func.target<function>();
}

}  // namespace qx
