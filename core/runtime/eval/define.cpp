// Definitions of var, link, constant and for heads when the statement runs:
// bindings in the innermost scope.
#include <string>

#include "compiler/token_tests.h"
#include "quenscript/errors.h"
#include "quenscript/value.h"
#include "runtime/runtime.h"

namespace qx {

using namespace token_tests;

namespace {

[[noreturn]] void wrong(const char* message) { throw runtime_error(message); }

// The cast is unchecked, so the caller must already know that t is an id token.
var_id& id_of(token_base* t) { return static_cast<token_id*>(t)->id; }

// The folded initial value of a constant definition, shared.
const any& folded_value(token_base* t, const char* message) {
    if (!has_kind(t, token_types::value)) wrong(message);
    return static_cast<token_value*>(t)->data;
}

}  // namespace

// Handles one definition, or a list of them by calling itself for each element. The constant flag
// is tested before link, so link changes nothing for a constant.
void runtime_type::parse_define_var(expr_tree::iterator it, bool constant, bool link) {
    token_base* t = token_of(it);
    if (t->type() == token_types::parallel) {
        // In order: a later element sees the names an earlier one bound.
        for (const expr_tree& element : elements_of(t)) parse_define_var(element.begin(), constant, link);
        return;
    }
    if (is_signal(t, signal_types::assign)) {
        token_base* left = token_of(it.left());
        if (left->type() != token_types::id) wrong("Wrong grammar for variable definition(2).");
        if (constant) {
            const any value = folded_value(it.right().data(), "Wrong grammar for constant variable definition(3).");
            scopes.add_var_no_return(id_of(left), value, true);
        } else {
            // The right side is evaluated before the name is bound, so in x = x + 1 the x being
            // read is not the one this definition makes.
            any value = parse_expr(it.right());
            settle_defined(value, link);
            scopes.add_var_no_return(id_of(left), value, false);
        }
        return;
    }
    if (is_signal(t, signal_types::bind)) {
        parse_define_structured_binding(it, constant, link);
        return;
    }
    wrong("Wrong grammar for variable definition(6).");
}

void runtime_type::parse_define_structured_binding(expr_tree::iterator it, bool constant, bool link) {
    // The right side is evaluated once and its handle held here while all the names are bound.
    const any value = constant ? folded_value(it.right().data(), "Wrong grammar for constant variable definition(4).")
                               : parse_expr(it.right());
    bind_elements(it.left(), value, constant, link);
}

// Matches a list of targets to an array by position, recursing where a target is itself a list.
// Targets a, (b, c) with the array {1, {2, 3}} bind a to 1, then recurse with {2, 3} to bind b and
// c.
void runtime_type::bind_elements(expr_tree::iterator list, const any& value, bool constant, bool link) {
    token_base* t = list.data();
    if (!has_kind(t, token_types::parallel)) wrong("Wrong grammar for variable definition(8).");
    if (!value.is<array_type>()) wrong("Only support structured binding with array while variable definition.");
    const expr_list& targets = elements_of(t);
    // Checked before the loop, so a wrong count binds nothing at this level. A nested list is
    // checked only when reached, after the names before it are bound.
    if (targets.size() != value.unsafe_val<array_type>().size())
        wrong("Unmatched structured binding while variable definition.");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        token_base* target = targets[i].begin().data();
        // A replaced binding may run a finalizer that changes the array: read it afresh.
        const array_type& elements = value.unsafe_val<array_type>();
        // The array may have shrunk since the check before the loop, and elements[i] would then
        // read past its end.
        if (i >= elements.size()) wrong("Unmatched structured binding while variable definition.");
        // A handle, not a reference: the binding below may run a finalizer that drops the element
        // from the array.
        const any element = elements[i];
        if (has_kind(target, token_types::parallel)) {
            bind_elements(targets[i].begin(), element, constant, link);
        } else if (has_kind(target, token_types::id)) {
            // A constant and a link share the array's element. A plain variable gets a copy, so
            // assigning to it later leaves the array alone.
            scopes.add_var_no_return(id_of(target),
                                     constant ? element : link ? qx::lvalue(element) : qx::copy(element), constant);
        } else {
            wrong("Wrong grammar for variable definition(8).");
        }
    }
}

}  // namespace qx
