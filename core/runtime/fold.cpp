// The evaluator's side of constant folding: what the compiler's optimizer asks
// of it while a line compiles.
#include <memory>
#include <string>

#include "compiler/name_sets.h"
#include "runtime/name_space.h"
#include "runtime/runtime.h"

namespace qx {

any runtime_type::evaluate(const node* n) { return parse_expr(n); }

any runtime_type::string_literal(const std::string& literal, const std::string& suffix) {
    return get_string_literal(literal, suffix);
}

any runtime_type::member(const any& a, token_base* member) { return parse_dot(a, member); }

any runtime_type::constant_at(var_id& id, std::size_t depth, std::size_t expected) {
    return scopes.get_var_at(id, depth, expected);
}

bool runtime_type::is_script_namespace(const any& v) {
    if (!v.is<std::shared_ptr<name_space>>()) return false;
    const auto& ns = v.unsafe_val<std::shared_ptr<name_space>>();
    return ns && ns->scope && ns->scope->contains(std::string(namespace_marker));
}

}  // namespace qx
