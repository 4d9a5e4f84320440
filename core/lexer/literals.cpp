// Literal constants: protected while their program compiles, constant afterwards.
#include "lexer/lexer.h"

namespace qx {

// An empty value still adds an entry. A value that is already protected is skipped, so recording
// it again does not list it twice.
void lexer_type::record_constant(const qx_impl::any& v) {
    if (!v.content) {
        constants.emplace_back();
    } else if (v.content->protect_level == 0) {
        constants.push_back(v);
        v.content->is_rvalue = false;
        v.content->protect_level = 1;
    }
}

token_value* lexer_type::new_value(const qx_impl::any& v) {
    record_constant(v);
    return new token_value(v);
}

// Belongs after compilation, as it makes the recorded values constant.
void lexer_type::utilize_metadata() {
    for (qx_impl::any& v : constants)
        if (v.content) v.constant();
}

}  // namespace qx
