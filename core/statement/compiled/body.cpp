#include "statement/compiled/body.h"

#include "quenscript/stack_guard.h"
#include "runtime/context.h"
#include "statement/compiled/forms.h"
#include "statement/control/block.h"
#include "statement/control/runner.h"
#include "statement/expression.h"

namespace qx::compiled {

body::body(const statement_list& list, const context_type* ctx) {
    entries.reserve(list.size());
    for (statement_base* s : list) {
        entry e{s, nullptr, nullptr, nullptr, nullptr, how::general, false};
        if (!tree_walk_only() && s->context.get() == ctx) {
            if (auto* x = dynamic_cast<statement_expression*>(s)) {
                e.form = &x->form.get(x->tree.root);
                e.run = how::line;
            } else if (auto* y = dynamic_cast<statement_if*>(s)) {
                // What its run_in reaches through its lazy forms, at hand.
                e.cond = &y->test.get(y->condition.root);
                e.then = &y->then_body.get(y->body, ctx);
                e.scoped = y->scoped;
                if (!e.scoped) e.single = e.then->single_line();
                e.run = how::if_;
            }
        }
        entries.push_back(e);
    }
}

namespace {

void run_if(const body::entry& e, runtime_type& inst);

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
            run_if(e, inst);
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

// What statement_if::run_in does. A body of one compiled line runs here, one
// frame deeper than the list that checked the stack, and sets no flag.
[[gnu::noinline]] void run_if(const body::entry& e, runtime_type& inst) {
    if (!(*e.cond)(inst)) return;
    if (e.single) return run_entry(*e.single, inst);
    if (!e.scoped) return e.then->run_list(inst);
    qx_impl::scope_guard scope(inst.scopes);
    e.then->run_list(inst);
}

// The stack checked once for the whole list, where its first statement would
// check it first: every entry runs at the same depth, and a compiled line goes
// no deeper. Positioned at that statement.
[[gnu::noinline]] [[noreturn]] void overflow_at(const body::entry& e) {
    try {
        qx_impl::throw_stack_overflow();
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

[[gnu::always_inline]] inline void check_stack(const std::vector<body::entry>& entries) {
    if (qx_impl::stack_low() && !entries.empty()) [[unlikely]]
        overflow_at(entries.front());
}

}  // namespace

bool body::run_pass(runtime_type& inst) const {
    check_stack(entries);
    for (const entry& e : entries) {
        run_entry(e, inst);
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
            return qx_impl::settle_pass(inst);
    }
    return true;
}

void body::run_list(runtime_type& inst) const {
    check_stack(entries);
    for (const entry& e : entries) {
        run_entry(e, inst);
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
            return;
    }
}

}  // namespace qx::compiled
