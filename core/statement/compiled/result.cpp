#include "statement/compiled/result.h"

#include "quenscript/process.h"
#include "statement/compiled/forms.h"

namespace qx::compiled {

// Only a bare name or constant: one in parentheses is evaluated through its
// node, which checks the stack first.
result::result(const node* n) : root(n) {
    if (tree_walk_only() || !n || !n->data) return;
    if (is_name(n))
        name = name_ref::of(n);
    else if (n->data->type() == token_types::value)
        constant = &static_cast<token_value*>(n->data)->data;
}

void run_return(const result& f, runtime_type& rt) {
    frame_stack& frames = current_process->frames;
    if (frames.empty()) throw runtime_error("Return outside function.");
    any value = f(rt);
    // Checked again after the value, as the statement checks.
    if (frames.empty()) throw runtime_error("Return outside function.");
    frames.back().result = std::move(value);
    rt.return_flag = true;
}

}  // namespace qx::compiled
