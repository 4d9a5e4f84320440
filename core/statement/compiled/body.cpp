#include "statement/compiled/body.h"

#include "runtime/context.h"
#include "statement/compiled/forms.h"
#include "statement/control/block.h"
#include "statement/expression.h"

namespace qx::compiled {

body::body(const statement_list& list, const context_type* ctx) {
    entries.reserve(list.size());
    for (statement_base* s : list) {
        entry e{s, nullptr, how::general};
        if (!tree_walk_only() && s->context.get() == ctx) {
            if (auto* x = dynamic_cast<statement_expression*>(s)) {
                e.form = &x->form.get(x->tree.root);
                e.run = how::line;
            } else if (dynamic_cast<statement_if*>(s)) {
                e.run = how::if_;
            }
        }
        entries.push_back(e);
    }
}

namespace {

// What statement_base::run and statement_expression::run_impl do, without the
// virtual call.
[[gnu::always_inline]] inline void run_entry(const body::entry& e, runtime_type& inst) {
    try {
        current_process->poll_event();
        if (e.run == body::how::general) {
            e.src->run_impl();
            return;
        }
#ifdef QX_DEBUGGER_HOOKS
        if (step_hook_armed.load(std::memory_order_relaxed)) [[unlikely]]
            qx_debugger_step_callback(e.src);
#endif
        if (e.run == body::how::line) [[likely]]
            (*e.form)(inst);
        else
            static_cast<statement_if*>(e.src)->run_in(inst);
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

}  // namespace

bool body::run_pass(runtime_type& inst) const {
    for (const entry& e : entries) {
        run_entry(e, inst);
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]] {
            if (inst.return_flag) return false;
            if (inst.break_flag) {
                inst.break_flag = false;
                return false;
            }
            inst.continue_flag = false;
            return true;
        }
    }
    return true;
}

void body::run_list(runtime_type& inst) const {
    for (const entry& e : entries) {
        run_entry(e, inst);
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
            return;
    }
}

}  // namespace qx::compiled
