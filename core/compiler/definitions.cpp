// Definitions of var, link, constant and for heads while compiling: shape
// checks, and the declaration of the names they define.
#include <string>

#include "compiler/compiler.h"
#include "compiler/token_tests.h"
#include "quenscript/errors.h"

namespace qx {

using namespace token_tests;

namespace {

[[noreturn]] void wrong(const char* message) { throw runtime_error(message); }

// The cast is unchecked, so callers test for an id token first.
const std::string& name_of(token_base* t) { return static_cast<token_id*>(t)->id.name; }

}  // namespace

// Each element of a list is checked by itself, from left to right. When a later element is
// refused, the names of the earlier ones have already been declared.
void compiler_type::check_define_var(expr_tree::iterator it, bool reg, bool constant) {
    token_base* t = token_of(it);
    if (t->get_type() == token_types::parallel) {
        for (const expr_tree& element : elements_of(t)) check_define_var(element.begin(), reg, constant);
        return;
    }
    if (t->get_type() != token_types::signal) wrong("Wrong grammar for variable definition(1).");
    switch (static_cast<token_signal*>(t)->signal) {
    case signal_types::assign: {
        token_base* left = it.left().data();
        token_base* right = it.right().data();
        if (!left || !right || left->get_type() != token_types::id) wrong("Wrong grammar for variable definition(2).");
        // The test looks at the token type, so the tree must be folded beforehand: 1 + 2 passes
        // once it has become the single value 3, while a right side left as an operator is
        // refused.
        if (constant && right->get_type() != token_types::value)
            wrong("Wrong grammar for constant variable definition(3).");
        // The name is declared after the checks of its own definition, so a refused definition
        // adds no name.
        if (reg) names.declare(name_of(left));
        return;
    }
    case signal_types::bind: {
        token_base* right = it.right().data();
        if (constant && !has_kind(right, token_types::value)) wrong("Wrong grammar for constant variable definition(4).");
        check_define_structured_binding(it.left(), reg);
        return;
    }
    default:
        wrong("Wrong grammar for variable definition(5).");
    }
}

// Walks the pattern on the left of a bind. The top must be a list, and nested lists recurse: a
// list of a and a list of b and c declares a, b and c in that order. An empty element is refused.
void compiler_type::check_define_structured_binding(expr_tree::iterator it, bool reg) {
    token_base* list = it.data();
    if (!has_kind(list, token_types::parallel)) wrong("Wrong grammar for variable definition(8).");
    for (const expr_tree& element : elements_of(list)) {
        token_base* t = element.begin().data();
        if (!t) wrong("Wrong grammar for variable definition(7).");
        if (t->get_type() == token_types::id) {
            if (reg) names.declare(name_of(t));
        } else if (t->get_type() == token_types::parallel) {
            check_define_structured_binding(element.begin(), reg);
        } else {
            wrong("Wrong grammar for variable definition(8).");
        }
    }
}

// Accepts names and nested lists of names without initial values; an assignment is refused here,
// unlike in check_define_var.
void compiler_type::check_declar_var(expr_tree::iterator it, bool reg) {
    token_base* t = token_of(it);
    if (t->get_type() == token_types::parallel) {
        for (const expr_tree& element : elements_of(t)) check_declar_var(element.begin(), reg);
        return;
    }
    if (t->get_type() != token_types::id) wrong("Wrong grammar for variable declaration.");
    if (reg) names.declare(name_of(t));
}

}  // namespace qx
