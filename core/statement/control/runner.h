// What every block-like statement and every loop shares: the scope they open,
// the loop-pass rules for the return, break and continue flags, and conditions.
#pragma once
#include <cstddef>

#include "lexer/tokens.h"
#include "lexer/tree.h"
#include "quenscript/stack_guard.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/statement.h"

namespace qx_impl {

// Pushes a scope and pops it again on every way out. Should a nested statement
// have left scopes behind, they go too, so the stack returns to its depth at entry.
class scope_guard {
public:
    explicit scope_guard(qx::domain_manager& dm) : dm(dm), depth(dm.active().size()) { dm.add_domain(); }
    scope_guard(const scope_guard&) = delete;
    scope_guard& operator=(const scope_guard&) = delete;
    ~scope_guard() { dm.pop_scopes_to(depth); }

private:
    qx::domain_manager& dm;
    std::size_t depth;
};

// A scope_guard when on, else nothing: for a body that needs no scope of its
// own (compiled/scopes.h).
class optional_scope {
public:
    optional_scope(qx::domain_manager& dm, bool on) : dm(on ? &dm : nullptr), depth(dm.active().size()) {
        if (on) dm.add_domain();
    }
    optional_scope(const optional_scope&) = delete;
    optional_scope& operator=(const optional_scope&) = delete;
    ~optional_scope() {
        if (dm) dm->pop_scopes_to(depth);
    }

private:
    qx::domain_manager* dm;
    std::size_t depth;
};

// Loop entry: stale break and continue flags (left by a break or continue outside
// any loop) are dropped; the return flag is not touched.
inline void enter_loop(qx::runtime_type& inst) noexcept {
    inst.break_flag = false;
    inst.continue_flag = false;
}

// Runs one pass of a loop body. False when the loop must end: a return (its flag
// stays set for the call routine) or a break (its flag is cleared here); a
// continue is cleared and only ends the pass.
// After a body statement raised one of the flags: whether the loop goes on.
inline bool settle_pass(qx::runtime_type& inst) {
    if (inst.return_flag) return false;
    if (inst.break_flag) {
        inst.break_flag = false;
        return false;
    }
    inst.continue_flag = false;
    return true;
}

inline bool run_pass(const qx::statement_list& body, qx::runtime_type& inst) {
    for (qx::statement_base* s : body) {
        s->run();
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
            return settle_pass(inst);
    }
    return true;
}

// End of a pass: a definition in the next pass replaces the earlier value.
inline void end_pass(qx::domain_manager& dm) { dm.innermost().redefinable = true; }

// A condition must be a boolean: anything else fails with E0006.
inline bool condition(qx::runtime_type& inst, const qx::expr_tree& tree) {
    return inst.eval_condition(tree.root);
}

void dump_body(const qx::statement_list& body, std::ostream& os);
void dump_tree(const qx::expr_tree& tree, std::ostream& os);

}  // namespace qx_impl
