// A counting loop's definition (for NAME = value, ...), bound in the scope the
// loop has just pushed for its variable. That scope is empty, so the name goes
// to its first slot with no search, and the scope takes the layout of that one
// name as its identity: every run of the loop binds the same slot under the
// same identity, so the body's reads of the name that cached it keep it from
// one run to the next. Any other definition (several names, a structured
// binding) and the reference paths take the general definition.
#pragma once
#include "lexer/tokens.h"
#include "runtime/runtime.h"
#include "statement/compiled/forms.h"

namespace qx::compiled {

class loop_head {
public:
    // head: the definition's tree.
    explicit loop_head(const expr_tree& head);
    loop_head(const loop_head&) = delete;
    loop_head& operator=(const loop_head&) = delete;

    // What parse_define_var does with the definition, the innermost scope
    // being the loop variable's, just pushed.
    void operator()(runtime_type& rt) const;

private:
    const expr_tree& tree;
    // The name and its value, when the definition is of one name; else null.
    var_id* id = nullptr;
    const node* value = nullptr;
    // The value as a name or a number constant, when it is one.
    leaf operand;
    bool has_operand = false;
    // The layout of the one name, or 0: the general definition.
    scope_identity layout = 0;
    const std::string* kept = nullptr;
    std::size_t hash = 0;
};

}  // namespace qx::compiled
