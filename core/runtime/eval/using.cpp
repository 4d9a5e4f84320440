// `using` when it runs: a namespace's members bound in the innermost scope.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/token_tests.h"
#include "quenscript/errors.h"
#include "runtime/name_space.h"
#include "runtime/runtime.h"

namespace qx {

using namespace token_tests;

void runtime_type::parse_using(expr_tree::iterator it, bool override_) {
    if (!it) throw qv::error("E000E");
    token_base* t = token_of(it);
    if (t->get_type() == token_types::parallel) {
        for (const expr_tree& element : elements_of(t)) parse_using(element.begin(), false);
        return;
    }
    const any v = parse_expr(it, true);
    if (!v.is<std::shared_ptr<name_space>>()) throw runtime_error("Only support involve namespace.");
    involve(v.unsafe_val<std::shared_ptr<name_space>>(), override_);
}

void runtime_type::involve(std::shared_ptr<name_space> ns, bool override_) {
    // Taken first: the namespace may be the innermost scope itself, and a value
    // replaced below may run a finalizer that changes either scope. The handle
    // keeps the namespace alive meanwhile.
    std::vector<std::pair<std::string, any>> members;
    const domain_type& from = *ns->scope;
    members.reserve(from.size());
    for (const auto& [name, index] : from.entries()) members.emplace_back(name, from.slot(index));
    for (const auto& [name, value] : members)
        if (!scopes.innermost().add_var_optimal(name, value, override_)) domain_manager::throw_exists(name);
}

}  // namespace qx
