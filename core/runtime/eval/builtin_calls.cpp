// The handlers of calls by name of built-in functions (direct_methods.h).
#include <iterator>

#include "runtime/direct_methods.h"
#include "runtime/runtime.h"

namespace qx {

template <std::size_t K>
any runtime_type::on_builtin_call(runtime_type& rt, const node* n) {
    return rt.parse_builtin_call(n, K);
}

// Chosen once when the node is decoded: other calls pay nothing for it.
runtime_type::eval_handler runtime_type::builtin_call_handler(const node* n) noexcept {
    static constexpr eval_handler builtin[] = {on_builtin_call<0>, on_builtin_call<1>, on_builtin_call<2>,
                                               on_builtin_call<3>, on_builtin_call<4>, on_builtin_call<5>,
                                               on_builtin_call<6>, on_builtin_call<7>};
    static_assert(std::size(builtin) == direct_function_limit);
    // The callee: the function's name, or the function itself where the
    // compiler put in the value of a built-in name.
    const node* l = n->left;
    const token_base* head = l ? l->data : nullptr;
    if (head && head->type() == token_types::id) {
        const int k = direct_function_index(static_cast<const token_id*>(head)->id.name);
        if (k >= 0) return builtin[k];
    } else if (head && head->type() == token_types::value) {
        const any& v = static_cast<const token_value*>(head)->data;
        for (std::size_t k = 0; k < direct_function_limit; ++k)
            if (direct_function_at(k).holder && direct_function_of(k, v)) return builtin[k];
    }
    return nullptr;
}

}  // namespace qx
